#pragma once
// The association store in memory, with a JSON form for the per-user file.
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

#include "filetypes/association_store.h"

namespace solvanta {

class CRegistryTree : public IAssociationStore {
 public:
  // Keys nest at most this deep and their names are at most this long, as
  // in the registry; other paths are refused like malformed ones, so that no
  // store (a damaged file included) grows deeper than it can be walked and
  // written.
  static constexpr qsizetype kMaxKeyDepth = 512;
  static constexpr qsizetype kMaxKeyNameChars = 255;

  CRegistryTree();
  CRegistryTree(const CRegistryTree& other);
  CRegistryTree& operator=(const CRegistryTree& other);
  ~CRegistryTree() override;

  bool KeyExists(const QString& key) const override;
  bool CreateKey(const QString& key) override;
  std::optional<QString> ReadValue(const QString& key, const QString& name) const override;
  bool WriteValue(const QString& key, const QString& name, const QString& value) override;
  bool DeleteValue(const QString& key, const QString& name) override;
  bool DeleteKey(const QString& key) override;
  bool IsKeyEmpty(const QString& key) const override;

  // Every key by its full path with the case it was created with; the same
  // tree always gives the same bytes.
  QByteArray Serialize() const;
  // Replaces the contents; false (and the tree unchanged) for text that is
  // not a store of this kind.
  bool Parse(const QByteArray& text);

 private:
  struct Node;
  Node* Find(const QString& key) const;
  std::unique_ptr<Node> root_;
};

}  // namespace solvanta
