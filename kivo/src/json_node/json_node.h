#pragma once
// JsonNode: a handle of one JSON value of jansson, or of no value (a null
// node). Copies share the value through jansson's own reference count;
// every lookup returns a node with its own reference, so it stays valid
// after the node it came from is gone. A null node answers every getter
// with an absent value and every lookup with a null node.
//
// Lookups take a key or a dotted path ("origin.x": key "x" of the object
// under key "origin"). Empty segments are skipped ("a..b" and ".a.b." mean
// "a.b"), a key that contains a dot cannot be reached by a path, and a
// dotted path of 512 characters or more finds nothing. A key without any
// dot is looked up whole, whatever its length.
//
// Values are not locked: a document must not be changed on one thread
// while another reads it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "object/some.h"
#include "string/kivo_string.h"
#include "string/string_slice.h"

struct json_t;

// What the parser says of a text it refuses: jansson's words and where it
// stopped (line from 1, column in characters, position in bytes read).
struct JsonParseError {
  std::string text;
  int line = 0;
  int column = 0;
  size_t position = 0;
};

class JsonNode {
 public:
  JsonNode() = default;
  JsonNode(const JsonNode& other);
  JsonNode(JsonNode&& other) noexcept;
  JsonNode& operator=(const JsonNode& other);
  JsonNode& operator=(JsonNode&& other) noexcept;
  ~JsonNode();

  // Takes over the one reference of a new jansson value (null allowed).
  static JsonNode adopt(json_t* value);
  // Adds a reference to a value someone else holds.
  static JsonNode share(json_t* value);

  // Parses an object or array document (jansson flags 0, so a top-level
  // number, string, true, false or null is refused). Text that does not
  // parse gives a null node and an error line in the log.
  static JsonNode makeWithStringSlice(const StringSlice& text);
  // The same, telling why in `error` (when not null) for a text that does
  // not parse.
  static JsonNode makeWithStringSlice(const StringSlice& text, JsonParseError* error);
  // The same over a NUL-terminated text, without copying it.
  static JsonNode makeWithCString(const char* text);
  // Reads and parses the whole file; a file that cannot be read gives a
  // null node without a log line.
  static JsonNode makeWithContentsOfFile(StringSlice path);

  // New values. A string must be valid UTF-8 and a real finite, otherwise
  // the node is null.
  static JsonNode makeObject();
  static JsonNode makeArray();
  static JsonNode makeString(const char* bytes, size_t length);
  static JsonNode makeString(const char* text);
  static JsonNode makeInteger(int64_t value);
  static JsonNode makeReal(double value);
  static JsonNode makeBool(bool value);

  bool isNull() const { return _value == nullptr; }
  explicit operator bool() const { return _value != nullptr; }
  bool isObject() const;
  bool isArray() const;
  // The jansson value itself, without a new reference.
  json_t* value() const { return _value; }

  // The value under the key or dotted path; null when this is not an
  // object or any step is missing.
  JsonNode get(const char* path) const;
  JsonNode child(const char* path) const { return get(path); }
  // The same lookup without a new reference: valid only while the
  // document lives.
  json_t* rawGet(const char* path) const;

  // The array element; null when this is not an array or the index is out
  // of range.
  JsonNode at(int index) const;
  // The array length; 0 when this is not an array.
  int size() const;
  // This value when it is an array, otherwise null.
  JsonNode asArray() const;

  // Stores the value under the key of this object (a new reference).
  // jansson's result: 0 on success, -1 when this is not an object or the
  // value is null.
  int set(const char* key, const JsonNode& value);
  // Appends to this array; 0 on success, -1 otherwise.
  int append(const JsonNode& value);
  // Deletes the last key of the path from the object that holds it. True
  // when a member was removed; false, with nothing changed, when any step
  // of the path is missing or not an object.
  bool remove(const char* path);

  // Present for JSON true and false only.
  Some<bool> boolValue() const;
  // Present for integers and reals.
  Some<double> doubleValue() const;
  Some<float> floatValue() const;
  // Present for integers only (2.0 is absent).
  Some<int64_t> int64Value() const;
  // Integers only, the 64-bit value cut to its low 32 bits.
  Some<int> intValue() const;
  Some<int> int32Value() const { return intValue(); }
  // Present for strings; the text stays owned by the value.
  Some<const char*> stringValue() const;

  // The text of jansson's json_dumps with the flags passed unchanged (for
  // example JSON_REAL_PRECISION(7), 0x3800); the static empty text for a
  // null node or when jansson gives no text (a scalar without
  // JSON_ENCODE_ANY).
  StringSlice dump(size_t flags) const;
  // The same as a string; null when there is no text.
  sp<KivoString> dumpString(size_t flags) const;

 private:
  explicit JsonNode(json_t* value) : _value(value) {}

  json_t* _value = nullptr;
};
