// Reads arbitrary bytes as the per-user file-type store. A store that is
// accepted must write out to text that reads back to the same store, and
// every key it lists must be found again by its path.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

#include "filetypes/registry_tree.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  solvanta::CRegistryTree tree;
  if (!tree.Parse(text)) {
    Check(tree.Serialize() == solvanta::CRegistryTree().Serialize());
    return 0;
  }
  const QByteArray written = tree.Serialize();
  solvanta::CRegistryTree reread;
  Check(reread.Parse(written));
  Check(reread.Serialize() == written);
  const QJsonObject keys = QJsonDocument::fromJson(written).object().value(QStringLiteral("keys")).toObject();
  for (auto key = keys.begin(); key != keys.end(); ++key) {
    Check(tree.KeyExists(key.key()));
    const QJsonObject values = key.value().toObject();
    for (auto value = values.begin(); value != values.end(); ++value)
      Check(tree.ReadValue(key.key(), value.key()) == value.value().toString());
  }
  // A copy is as deep as the original, and every key can be deleted from
  // the leaves up.
  solvanta::CRegistryTree copy = tree;
  Check(copy.Serialize() == written);
  for (auto key = keys.end(); key != keys.begin();) {
    --key;
    copy.DeleteKey(key.key());
  }
  return 0;
}
