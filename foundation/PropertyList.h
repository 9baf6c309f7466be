// Property-list values and their XML/binary files, as the daemon's configuration files use them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/FileContents.h"

namespace foundation {

// A value read from or written to a property list. Strings, integers, arrays and dictionaries are
// what this program writes, and data where a format wants raw bytes (a client profile's shared
// secret); booleans are kept apart from integers so that a file written with a boolean where an
// integer belongs is seen as such. Any other kind read from a file (real, date) is an OtherKind:
// present, but of no kind the program uses.
class PlistValue {
  public:
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue, std::less<>>;
    // Raw bytes, written as base64 in a <data> element.
    struct Data {
        std::string bytes;
        bool operator==(const Data&) const = default;
    };
    struct OtherKind {
        bool operator==(const OtherKind&) const = default;
    };

    PlistValue(std::string string) : storage_(std::move(string)) {}
    PlistValue(const char* string) : storage_(std::string(string)) {}
    PlistValue(std::int64_t integer) : storage_(integer) {}
    PlistValue(int integer) : storage_(std::int64_t{integer}) {}
    PlistValue(bool boolean) : storage_(boolean) {}
    PlistValue(Array array) : storage_(std::move(array)) {}
    PlistValue(Dictionary dictionary) : storage_(std::move(dictionary)) {}
    PlistValue(Data data) : storage_(std::move(data)) {}
    PlistValue(OtherKind other) : storage_(other) {}

    // Each accessor answers null when the value is of another kind.
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&storage_); }
    const bool* asBoolean() const { return std::get_if<bool>(&storage_); }
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
    const Data* asData() const { return std::get_if<Data>(&storage_); }

    bool operator==(const PlistValue&) const = default;

    using Storage =
        std::variant<std::string, std::int64_t, bool, Array, Dictionary, Data, OtherKind>;
    const Storage& storage() const { return storage_; }

  private:
    Storage storage_;
};

// Follows a path of dictionary keys from a dictionary; null when a key is missing or a step on the
// way is not a dictionary.
const PlistValue* valueAtKeyPath(const PlistValue::Dictionary& root,
                                 std::initializer_list<std::string_view> keys);

// The element `index` of `value` when it is an array of at least index + 1 elements and that
// element is a string; null otherwise.
const std::string* stringElement(const PlistValue* value, std::size_t index);

// The XML form of a property list, integers as <integer>.
std::string xmlPropertyList(const PlistValue& root);

// Writes `root` as an XML property list. Atomically: the text goes to a temporary file beside
// `path`, which then replaces it, so a reader never sees half a file. False when anything fails.
bool writePropertyListToFile(const PlistValue& root, const std::string& path,
                             FileAccess access = FileAccess::Ordinary);

// Parses an XML or binary property list whose root is a dictionary; nullopt for anything else.
std::optional<PlistValue::Dictionary> dictionaryFromPropertyList(std::string_view bytes);

// Reads a property-list file (XML or binary) whose root is a dictionary. nullopt when the file
// cannot be read, does not parse, or has another kind of root.
std::optional<PlistValue::Dictionary> dictionaryWithContentsOfFile(const std::string& path);

}  // namespace foundation
