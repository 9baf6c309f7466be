#include "machine/vpnd/KeyPathReader.h"

#include "foundation/FileManager.h"
#include "machine/vpnd/ConfigurationError.h"

namespace vpnd {

using foundation::PlistValue;

namespace {

std::string joined(KeyPath path, std::size_t count) {
    std::string text;
    for (auto key = path.begin(); key != path.begin() + count; ++key) {
        if (!text.empty()) text += '/';
        text += *key;
    }
    return text;
}

}  // namespace

KeyPathReader::KeyPathReader(const PlistValue::Dictionary& root, std::string file)
    : root_(root), file_(std::move(file)) {}

PlistValue::Dictionary KeyPathReader::readRoot(const std::string& file) {
    if (!foundation::fileExistsAtPath(file)) throw ConfigurationError(file + ": no such file");
    auto root = foundation::dictionaryWithContentsOfFile(file);
    if (!root) {
        throw ConfigurationError(file + ": not a property list with a dictionary at its root");
    }
    return std::move(*root);
}

bool KeyPathReader::contains(KeyPath path) const {
    return foundation::valueAtKeyPath(root_, path) != nullptr;
}

// Walks the path one key at a time, so that the message names the first key that is missing
// or the first step that is not a dictionary.
const PlistValue& KeyPathReader::value(KeyPath path) const {
    const PlistValue::Dictionary* dictionary = &root_;
    const PlistValue* found = nullptr;
    std::size_t depth = 0;
    for (std::string_view key : path) {
        if (!dictionary) failAt(path, depth, "is not a dictionary");
        const auto entry = dictionary->find(key);
        ++depth;
        if (entry == dictionary->end()) failAt(path, depth, "is missing");
        found = &entry->second;
        dictionary = found->asDictionary();
    }
    return *found;
}

const PlistValue::Dictionary& KeyPathReader::dictionary(KeyPath path) const {
    const auto* dictionary = value(path).asDictionary();
    if (!dictionary) fail(path, "is not a dictionary");
    return *dictionary;
}

const PlistValue::Array& KeyPathReader::array(KeyPath path) const {
    const auto* array = value(path).asArray();
    if (!array) fail(path, "is not an array");
    return *array;
}

std::vector<std::string> KeyPathReader::strings(KeyPath path) const {
    std::vector<std::string> strings;
    for (const PlistValue& element : array(path)) {
        const auto* string = element.asString();
        if (!string) fail(path, "is not an array of strings");
        strings.push_back(*string);
    }
    return strings;
}

const std::string& KeyPathReader::string(KeyPath path) const {
    const auto* string = value(path).asString();
    if (!string) fail(path, "is not a string");
    return *string;
}

const std::string& KeyPathReader::nonEmptyString(KeyPath path) const {
    const std::string& string = this->string(path);
    if (string.empty()) fail(path, "is empty");
    return string;
}

std::int64_t KeyPathReader::integerOr(KeyPath path, std::int64_t absent) const {
    if (!contains(path)) return absent;
    const auto* integer = value(path).asInteger();
    if (!integer) fail(path, "is not an integer");
    return *integer;
}

void KeyPathReader::fail(KeyPath path, std::string_view problem) const {
    failAt(path, path.size(), problem);
}

void KeyPathReader::failAt(KeyPath path, std::size_t depth, std::string_view problem) const {
    throw ConfigurationError(file_ + ": " + joined(path, depth) + " " + std::string(problem));
}

}  // namespace vpnd
