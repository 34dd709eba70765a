#include "json_node/json_node.h"

#include <jansson.h>

#include <cstring>
#include <utility>

#include "data/kivo_data.h"
#include "log/logger.h"
#include "text/strtok_r.h"

namespace {

// A dotted path is split in a working copy of this size.
constexpr size_t kPathBufferSize = 512;

// Where a parse failure's log line says it comes from.
constexpr char kParseFailureSource[] = "src/json_node";
constexpr int kParseFailureLine = 27;

json_t* parse(const char* bytes, size_t length, JsonParseError* failure) {
  json_error_t error;
  json_t* value = json_loadb(bytes, length, 0, &error);
  if (!value && failure) {
    failure->text = error.text;
    failure->line = error.line;
    failure->column = error.column;
    failure->position = size_t(error.position);
  }
  return value;
}

}  // namespace

JsonNode JsonNode::makeWithStringSlice(const StringSlice& text) {
  return makeWithStringSlice(text, nullptr);
}

JsonNode JsonNode::makeWithStringSlice(const StringSlice& text, JsonParseError* error) {
  json_t* value = parse(text.data() ? text.data() : "", size_t(text.length()), error);
  // The line names the handle by its place in the library and a fixed line
  // number rather than by the compiler's path to this file, so the text is
  // the same wherever the program was built and log filters can match it.
  if (!value && kivo::gLogThreshold <= kivo::kLogError)
    kivo::logPrintf(kivo::kLogError, kParseFailureSource, kParseFailureLine,
                    "JsonNode::makeWithStringSlice", "Failed to load JsonConfig from buffer.");
  return JsonNode(value);
}

namespace {

// Walks the segments of a dotted path from `root`. Returns the value under
// the whole path, or null. When `parent` and `lastKey` are given they
// receive the object that holds the last segment and that segment, both
// null unless every step before the last one is an object.
json_t* walkPath(json_t* root, const char* path, char* buffer, json_t** parent,
                 const char** lastKey) {
  if (parent)
    *parent = nullptr;
  if (lastKey)
    *lastKey = nullptr;
  if (!root || !path)
    return nullptr;
  if (!std::strchr(path, '.')) {
    if (!json_is_object(root))
      return nullptr;
    if (parent)
      *parent = root;
    if (lastKey)
      *lastKey = path;
    return json_object_get(root, path);
  }
  const size_t length = std::strlen(path);
  if (length >= kPathBufferSize)
    return nullptr;
  std::memcpy(buffer, path, length + 1);
  json_t* current = root;
  char* cursor = nullptr;
  for (char* key = kivo::strtok_r(buffer, ".", &cursor); key;
       key = kivo::strtok_r(nullptr, ".", &cursor)) {
    if (!json_is_object(current))
      return nullptr;
    json_t* holder = current;
    current = json_object_get(holder, key);
    if (parent)
      *parent = holder;
    if (lastKey)
      *lastKey = key;
    if (!current)
      return nullptr;
  }
  return current;
}

}  // namespace

JsonNode::JsonNode(const JsonNode& other) : _value(json_incref(other._value)) {}

JsonNode::JsonNode(JsonNode&& other) noexcept : _value(std::exchange(other._value, nullptr)) {}

JsonNode& JsonNode::operator=(const JsonNode& other) {
  json_t* old = _value;
  _value = json_incref(other._value);
  json_decref(old);
  return *this;
}

JsonNode& JsonNode::operator=(JsonNode&& other) noexcept {
  if (this != &other) {
    json_t* old = _value;
    _value = std::exchange(other._value, nullptr);
    json_decref(old);
  }
  return *this;
}

JsonNode::~JsonNode() {
  json_decref(_value);
}

JsonNode JsonNode::adopt(json_t* value) {
  return JsonNode(value);
}

JsonNode JsonNode::share(json_t* value) {
  return JsonNode(json_incref(value));
}

JsonNode JsonNode::makeWithCString(const char* text) {
  if (!text)
    return makeWithStringSlice(StringSlice());
  return makeWithStringSlice(StringSlice::makeUnowned(text, int32_t(std::strlen(text)), true));
}

JsonNode JsonNode::makeWithContentsOfFile(StringSlice path) {
  sp<KivoData> data = KivoData::makeWithContentsOfFile(path);
  if (!data)
    return JsonNode();
  return makeWithStringSlice(StringSlice::makeUnowned(reinterpret_cast<const char*>(data->bytes()),
                                                      int32_t(data->length()), false));
}

JsonNode JsonNode::makeObject() {
  return JsonNode(json_object());
}

JsonNode JsonNode::makeArray() {
  return JsonNode(json_array());
}

JsonNode JsonNode::makeString(const char* bytes, size_t length) {
  return JsonNode(bytes ? json_stringn(bytes, length) : nullptr);
}

JsonNode JsonNode::makeString(const char* text) {
  return JsonNode(text ? json_string(text) : nullptr);
}

JsonNode JsonNode::makeInteger(int64_t value) {
  return JsonNode(json_integer(json_int_t(value)));
}

JsonNode JsonNode::makeReal(double value) {
  return JsonNode(json_real(value));
}

JsonNode JsonNode::makeBool(bool value) {
  return JsonNode(json_boolean(value));
}

bool JsonNode::isObject() const {
  return json_is_object(_value);
}

bool JsonNode::isArray() const {
  return json_is_array(_value);
}

JsonNode JsonNode::get(const char* path) const {
  return share(rawGet(path));
}

json_t* JsonNode::rawGet(const char* path) const {
  char buffer[kPathBufferSize];
  return walkPath(_value, path, buffer, nullptr, nullptr);
}

JsonNode JsonNode::at(int index) const {
  if (index < 0 || !json_is_array(_value))
    return JsonNode();
  return share(json_array_get(_value, size_t(index)));
}

int JsonNode::size() const {
  return json_is_array(_value) ? int(json_array_size(_value)) : 0;
}

JsonNode JsonNode::asArray() const {
  return json_is_array(_value) ? *this : JsonNode();
}

int JsonNode::set(const char* key, const JsonNode& value) {
  if (!_value || !key || !value._value)
    return -1;
  return json_object_set(_value, key, value._value);
}

int JsonNode::append(const JsonNode& value) {
  if (!_value || !value._value)
    return -1;
  return json_array_append(_value, value._value);
}

bool JsonNode::remove(const char* path) {
  char buffer[kPathBufferSize];
  json_t* parent = nullptr;
  const char* lastKey = nullptr;
  // Only a member that exists under the whole path goes; a path that
  // stops at a missing member or a non-object leaves the document alone.
  if (!walkPath(_value, path, buffer, &parent, &lastKey) || !parent)
    return false;
  return json_object_del(parent, lastKey) == 0;
}

Some<bool> JsonNode::boolValue() const {
  if (!json_is_boolean(_value))
    return Some<bool>();
  return Some<bool>(json_is_true(_value));
}

Some<double> JsonNode::doubleValue() const {
  if (!json_is_number(_value))
    return Some<double>();
  return Some<double>(json_number_value(_value));
}

Some<float> JsonNode::floatValue() const {
  if (!json_is_number(_value))
    return Some<float>();
  return Some<float>(float(json_number_value(_value)));
}

Some<int64_t> JsonNode::int64Value() const {
  if (!json_is_integer(_value))
    return Some<int64_t>();
  return Some<int64_t>(int64_t(json_integer_value(_value)));
}

Some<int> JsonNode::intValue() const {
  if (!json_is_integer(_value))
    return Some<int>();
  // The low 32 bits, two's complement, as stored files have always been read.
  const auto low = uint32_t(uint64_t(json_integer_value(_value)));
  int32_t value;
  std::memcpy(&value, &low, sizeof value);
  return Some<int>(value);
}

Some<const char*> JsonNode::stringValue() const {
  if (!json_is_string(_value))
    return Some<const char*>();
  return Some<const char*>(json_string_value(_value));
}

StringSlice JsonNode::dump(size_t flags) const {
  sp<KivoString> text = dumpString(flags);
  if (!text)
    return StringSlice::makeUnowned(kivo::kEmptyText, 0, true);
  return StringSlice(text);
}

sp<KivoString> JsonNode::dumpString(size_t flags) const {
  if (!_value)
    return nullptr;
  char* text = json_dumps(_value, flags);
  if (!text)
    return nullptr;
  return KivoString::makeByAdopting(text, std::strlen(text));
}
