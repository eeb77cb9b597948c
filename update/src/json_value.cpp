/*
 * Looks up an object's members by key, with an empty string or 0.0 for one that is missing or of
 * another kind.
 */
#include "tarvelo/update/json.h"

namespace tarvelo::update {

// The first of repeated keys wins. The pointer leads into members, so it must not outlive this
// value.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind != JsonKind::object) return nullptr;
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}

std::string JsonValue::string_of(std::string_view key) const {
  const JsonValue* v = find(key);
  return v && v->kind == JsonKind::string ? v->text : std::string();
}

double JsonValue::number_of(std::string_view key) const {
  const JsonValue* v = find(key);
  return v && v->kind == JsonKind::number ? v->number : 0.0;
}

}  // namespace tarvelo::update
