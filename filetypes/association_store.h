#pragma once
// A key/value store with the semantics of the file-class registry: keys are
// paths separated by '\', compared without regard to case; each key holds an
// unnamed default value and named string values.
#include <QString>
#include <optional>

namespace solvanta {

class IAssociationStore {
 public:
  virtual ~IAssociationStore() = default;

  virtual bool KeyExists(const QString& key) const = 0;
  // Creates the key and any missing parents; true when it exists afterwards.
  virtual bool CreateKey(const QString& key) = 0;
  // `name` empty means the default value. No value (or no key) gives nullopt.
  virtual std::optional<QString> ReadValue(const QString& key, const QString& name) const = 0;
  // Fails when the key does not exist or the store refuses the write.
  virtual bool WriteValue(const QString& key, const QString& name, const QString& value) = 0;
  virtual bool DeleteValue(const QString& key, const QString& name) = 0;
  // Fails for a key that has subkeys, as the registry's own delete does.
  virtual bool DeleteKey(const QString& key) = 0;
  // No values and no subkeys.
  virtual bool IsKeyEmpty(const QString& key) const = 0;
};

}  // namespace solvanta
