/*
 * Holds a tree of named keys with string values in memory and turns it into JSON and back. A path
 * is split at its backslashes and followed from the root by case-folded names, while the nodes
 * keep the spelling they were created with. CreateKey adds the missing levels of a path, but
 * WriteValue needs a key that is already there, so creation comes first. Parse fills a second tree
 * through these same two calls and hands its root over only after the whole text was accepted.
 */
#include "filetypes/registry_tree.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace solvanta {
namespace {

const QString kFormat = QStringLiteral("solvanta-file-types");
constexpr int kVersion = 1;

QString Fold(const QString& name) { return name.toCaseFolded(); }

// A key path's parts; an empty part (leading, trailing or doubled '\'), an
// overlong one or more than kMaxKeyDepth of them make the path invalid.
std::optional<QStringList> Split(const QString& key) {
  // A path has one part more than it has separators: 511 of them give the permitted 512 parts, and
  // 512 are refused. Counting first spares building the list for a path that is too deep.
  if (key.count(QLatin1Char('\\')) >= CRegistryTree::kMaxKeyDepth) return std::nullopt;
  QStringList parts = key.split(QLatin1Char('\\'));
  for (const QString& part : parts) {
    // An empty key splits into a single empty part and is refused here too, so callers can't
    // address the root itself.
    if (part.isEmpty() || part.size() > CRegistryTree::kMaxKeyNameChars) return std::nullopt;
  }
  return parts;
}

}  // namespace

struct CRegistryTree::Node {
  struct Value {
    QString name;
    QString data;
  };
  QString name;
  std::map<QString, Value> values;                     // by folded name
  std::map<QString, std::unique_ptr<Node>> children;  // by folded name

  // The children are owned through unique_ptr, so a node has no implicit copy. The recursion goes
  // one call deeper per key level, which the limit in Split bounds.
  std::unique_ptr<Node> Clone() const {
    auto copy = std::make_unique<Node>();
    copy->name = name;
    copy->values = values;
    for (const auto& [folded, child] : children) copy->children.emplace(folded, child->Clone());
    return copy;
  }
};

CRegistryTree::CRegistryTree() : root_(std::make_unique<Node>()) {}
CRegistryTree::CRegistryTree(const CRegistryTree& other) : root_(other.root_->Clone()) {}
CRegistryTree& CRegistryTree::operator=(const CRegistryTree& other) {
  if (this != &other) root_ = other.root_->Clone();
  return *this;
}
// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Node.
CRegistryTree::~CRegistryTree() = default;

CRegistryTree::Node* CRegistryTree::Find(const QString& key) const {
  const auto parts = Split(key);
  if (!parts) return nullptr;
  Node* node = root_.get();
  for (const QString& part : *parts) {
    const auto it = node->children.find(Fold(part));
    if (it == node->children.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

bool CRegistryTree::KeyExists(const QString& key) const { return Find(key) != nullptr; }

bool CRegistryTree::CreateKey(const QString& key) {
  const auto parts = Split(key);
  if (!parts) return false;
  Node* node = root_.get();
  for (const QString& part : *parts) {
    // For a missing key, operator[] puts in a null pointer that is filled at once. An existing key
    // keeps its first spelling: creating ".MP3" after ".mp3" changes nothing.
    auto& child = node->children[Fold(part)];
    if (!child) {
      child = std::make_unique<Node>();
      child->name = part;
    }
    node = child.get();
  }
  return true;
}

std::optional<QString> CRegistryTree::ReadValue(const QString& key, const QString& name) const {
  const Node* node = Find(key);
  if (!node) return std::nullopt;
  const auto it = node->values.find(Fold(name));
  if (it == node->values.end()) return std::nullopt;
  return it->second.data;
}

bool CRegistryTree::WriteValue(const QString& key, const QString& name, const QString& value) {
  Node* node = Find(key);
  if (!node) return false;
  // The given spelling is stored only with a new value. Writing "content type" over "Content Type"
  // replaces the data and leaves the name.
  auto [it, inserted] = node->values.try_emplace(Fold(name), Node::Value{name, value});
  if (!inserted) it->second.data = value;
  return true;
}

bool CRegistryTree::DeleteValue(const QString& key, const QString& name) {
  Node* node = Find(key);
  return node && node->values.erase(Fold(name)) == 1;
}

bool CRegistryTree::DeleteKey(const QString& key) {
  const auto parts = Split(key);
  if (!parts) return false;
  Node* parent = root_.get();
  // A top-level key has no parent path, and Find would refuse an empty one, so the search starts
  // from the root directly.
  if (parts->size() > 1) {
    parent = Find(parts->mid(0, parts->size() - 1).join(QLatin1Char('\\')));
    if (!parent) return false;
  }
  const auto it = parent->children.find(Fold(parts->back()));
  // A key with subkeys is refused, while its values don't prevent deletion and go with it.
  if (it == parent->children.end() || !it->second->children.empty()) return false;
  parent->children.erase(it);
  return true;
}

bool CRegistryTree::IsKeyEmpty(const QString& key) const {
  const Node* node = Find(key);
  return node && node->values.empty() && node->children.empty();
}

QByteArray CRegistryTree::Serialize() const {
  QJsonObject keys;
  // Depth first, each key under its full path with its own spelling.
  auto visit = [&keys](const auto& self, const Node& node, const QString& path) -> void {
    for (const auto& [folded, child] : node.children) {
      const QString childPath = path.isEmpty() ? child->name : path + QLatin1Char('\\') + child->name;
      QJsonObject values;
      for (const auto& [foldedName, value] : child->values) values.insert(value.name, value.data);
      // A key without values is written as an empty object, so that it still exists after Parse.
      keys.insert(childPath, values);
      self(self, *child, childPath);
    }
  };
  visit(visit, *root_, QString());
  QJsonObject top;
  top.insert(QStringLiteral("format"), kFormat);
  top.insert(QStringLiteral("version"), kVersion);
  top.insert(QStringLiteral("keys"), keys);
  return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

bool CRegistryTree::Parse(const QByteArray& text) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
  const QJsonObject top = document.object();
  if (top.value(QStringLiteral("format")).toString() != kFormat ||
      top.value(QStringLiteral("version")).toInt() != kVersion || !top.value(QStringLiteral("keys")).isObject()) {
    return false;
  }
  CRegistryTree parsed;
  const QJsonObject keys = top.value(QStringLiteral("keys")).toObject();
  for (auto key = keys.begin(); key != keys.end(); ++key) {
    if (!key.value().isObject() || !parsed.CreateKey(key.key())) return false;
    const QJsonObject values = key.value().toObject();
    for (auto value = values.begin(); value != values.end(); ++value) {
      if (!value.value().isString()) return false;
      parsed.WriteValue(key.key(), value.key(), value.value().toString());
    }
  }
  root_ = std::move(parsed.root_);
  // The move left the temporary without a root. Methods use root_ without a null check, so each
  // tree must have one.
  parsed.root_ = std::make_unique<Node>();
  return true;
}

}  // namespace solvanta
