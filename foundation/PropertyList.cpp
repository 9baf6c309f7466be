#include "foundation/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "foundation/BinaryPropertyListCheck.h"
#include "foundation/FileContents.h"

namespace foundation {

namespace {

// Limits on what is handed to libplist 2.2, which parses binary lists and frees every tree
// recursively, expands shared objects into copies, and aborts on reading a string with a NUL in
// it. The property lists this program reads are a few KiB and nest a few levels.
constexpr std::size_t kMaxPropertyListBytes = 64 * 1024;
// Counts nodes after shared objects are expanded, which the limit on bytes does not bound.
constexpr std::uint64_t kMaxBinaryPropertyListNodes = 64 * 1024;
// Counted in containers, with the root as the first: 64 arrays or dictionaries inside one another
// pass, a 65th is refused.
constexpr unsigned kMaxNesting = 64;

bool safeToParse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxPropertyListBytes) return false;
    if (bytes.starts_with("bplist00")) {
        return binaryPropertyListIsSafeToParse(bytes, kMaxBinaryPropertyListNodes);
    }
    // Everything else goes to the XML parser, which passes a NUL byte through into the strings.
    return bytes.find('\0') == std::string_view::npos;
}

// Whether arrays and dictionaries nest more than `levels` deep inside `node`; looks no deeper.
bool nestsDeeperThan(plist_t node, unsigned levels) {
    const plist_type type = plist_get_node_type(node);
    if (type != PLIST_ARRAY && type != PLIST_DICT) return false;
    // A container reached with no levels left is one too many, even when empty: with levels at 1,
    // an array of strings passes, but an array holding an empty array does not.
    if (levels == 0) return true;
    if (type == PLIST_ARRAY) {
        const std::uint32_t size = plist_array_get_size(node);
        for (std::uint32_t index = 0; index < size; ++index) {
            if (nestsDeeperThan(plist_array_get_item(node, index), levels - 1)) return true;
        }
        return false;
    }
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    bool deeper = false;
    plist_t child = nullptr;
    // The key is not asked for: libplist aborts on a key with a NUL in it.
    plist_dict_next_item(node, iterator, nullptr, &child);
    // The loop ends through its condition rather than by an early return, which would leak the
    // iterator freed below.
    while (child != nullptr && !deeper) {
        deeper = nestsDeeperThan(child, levels - 1);
        plist_dict_next_item(node, iterator, nullptr, &child);
    }
    std::free(iterator);
    return deeper;
}

// Frees the whole tree under a node, so a PlistNode must hold a root or a node not yet attached to
// a parent; an attached one would be freed twice.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Clang before 17 does not deduce an aggregate's template arguments by itself.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Builds the libplist tree of a value; null when the value holds a kind that cannot be written.
plist_t toNode(const PlistValue& value);

plist_t toArrayNode(const PlistValue::Array& array) {
    PlistNode node(plist_new_array());
    for (const PlistValue& element : array) {
        plist_t child = toNode(element);
        // One element that cannot be written gives up the whole array; returning here lets `node`
        // free the elements already attached.
        if (child == nullptr) return nullptr;
        // The array takes ownership of the child, which is why `child` is a bare pointer and is
        // not freed here.
        plist_array_append_item(node.get(), child);
    }
    return node.release();
}

plist_t toDictionaryNode(const PlistValue::Dictionary& dictionary) {
    PlistNode node(plist_new_dict());
    for (const auto& [key, element] : dictionary) {
        plist_t child = toNode(element);
        if (child == nullptr) return nullptr;
        plist_dict_set_item(node.get(), key.c_str(), child);
    }
    // Hands the finished tree to the caller, who must free it or attach it to a parent.
    return node.release();
}

plist_t toNode(const PlistValue& value) {
    return std::visit(
        Overloaded{
            [](const std::string& string) { return plist_new_string(string.c_str()); },
            // libplist keeps integers as 64 unsigned bits and writes them back as <integer>;
            // a negative value survives the round trip through the two's complement.
            [](std::int64_t integer) {
                return plist_new_uint(static_cast<std::uint64_t>(integer));
            },
            [](bool boolean) { return plist_new_bool(boolean ? 1 : 0); },
            [](const PlistValue::Array& array) { return toArrayNode(array); },
            [](const PlistValue::Dictionary& dictionary) { return toDictionaryNode(dictionary); },
            [](const PlistValue::Data& data) {
                return plist_new_data(data.bytes.data(), data.bytes.size());
            },
            [](PlistValue::OtherKind) -> plist_t { return nullptr; },
        },
        value.storage());
}

PlistValue fromNode(plist_t node);

PlistValue::Dictionary fromDictionaryNode(plist_t node) {
    PlistValue::Dictionary dictionary;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    for (;;) {
        // Both pointers are reset on each round: a null child marks the end, and the key is a
        // fresh copy that has to be freed here.
        char* key = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, iterator, &key, &child);
        if (child == nullptr) {
            std::free(key);
            break;
        }
        dictionary.insert_or_assign(key != nullptr ? key : "", fromNode(child));
        std::free(key);
    }
    std::free(iterator);
    return dictionary;
}

PlistValue fromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            char* text = nullptr;
            plist_get_string_val(node, &text);
            std::string string = text != nullptr ? text : "";
            std::free(text);
            return PlistValue(std::move(string));
        }
        case PLIST_UINT: {
            std::uint64_t integer = 0;
            plist_get_uint_val(node, &integer);
            // Undoes the cast in toNode: a stored 18446744073709551615 comes back as -1.
            return PlistValue(static_cast<std::int64_t>(integer));
        }
        case PLIST_BOOLEAN: {
            std::uint8_t boolean = 0;
            plist_get_bool_val(node, &boolean);
            return PlistValue(boolean != 0);
        }
        case PLIST_ARRAY: {
            PlistValue::Array array;
            const std::uint32_t size = plist_array_get_size(node);
            array.reserve(size);
            for (std::uint32_t index = 0; index < size; ++index) {
                array.push_back(fromNode(plist_array_get_item(node, index)));
            }
            return PlistValue(std::move(array));
        }
        case PLIST_DICT:
            return PlistValue(fromDictionaryNode(node));
        case PLIST_DATA: {
            char* bytes = nullptr;
            std::uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            // Built from pointer and length rather than up to a terminator, so zero bytes inside
            // the data are kept.
            PlistValue::Data data{
                std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0)};
            std::free(bytes);
            return PlistValue(std::move(data));
        }
        default:
            // Keeps the entry present, so a caller can tell a real or a date from a missing key.
            return PlistValue(PlistValue::OtherKind{});
    }
}

}  // namespace

// The result points into `root`, so it must not outlive it. An empty list of keys gives null.
const PlistValue* valueAtKeyPath(const PlistValue::Dictionary& root,
                                 std::initializer_list<std::string_view> keys) {
    const PlistValue::Dictionary* dictionary = &root;
    const PlistValue* value = nullptr;
    for (std::string_view key : keys) {
        // Tested only when another key follows, so the last value may be of any kind: in {A: {B:
        // 5}} the path A, B gives the 5, while A, B, C gives null.
        if (dictionary == nullptr) return nullptr;
        const auto found = dictionary->find(key);
        if (found == dictionary->end()) return nullptr;
        value = &found->second;
        dictionary = value->asDictionary();
    }
    return value;
}

const std::string* stringElement(const PlistValue* value, std::size_t index) {
    if (value == nullptr) return nullptr;
    const PlistValue::Array* array = value->asArray();
    if (array == nullptr || array->size() <= index) return nullptr;
    return (*array)[index].asString();
}

std::string xmlPropertyList(const PlistValue& root) {
    PlistNode node(toNode(root));
    if (node == nullptr) return {};
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node.get(), &xml, &length);
    std::string text(xml != nullptr ? xml : "", xml != nullptr ? length : 0);
    plist_to_xml_free(xml);
    // An XML reader turns a raw carriage return into a line feed; a character reference stays
    // what it was. The markup itself has none.
    constexpr std::string_view kCarriageReturn = "&#13;";
    for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos;
         at += kCarriageReturn.size()) {
        text.replace(at, 1, kCarriageReturn);
    }
    return text;
}

bool writePropertyListToFile(const PlistValue& root, const std::string& path, FileAccess access) {
    const std::string xml = xmlPropertyList(root);
    // Empty text means the value could not be converted; stopping here leaves a file already at
    // `path` untouched.
    return !xml.empty() && writeFileAtomically(path, xml, access);
}

std::optional<PlistValue::Dictionary> dictionaryFromPropertyList(std::string_view bytes) {
    if (!safeToParse(bytes)) return std::nullopt;
    plist_t parsed = nullptr;
    // The narrowing cast loses nothing, since safeToParse has refused anything above 64 KiB.
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    PlistNode node(parsed);
    // The depth has to be checked before fromDictionaryNode, which recurses once for each level of
    // nesting.
    if (node == nullptr || plist_get_node_type(node.get()) != PLIST_DICT ||
        nestsDeeperThan(node.get(), kMaxNesting)) {
        return std::nullopt;
    }
    return fromDictionaryNode(node.get());
}

std::optional<PlistValue::Dictionary> dictionaryWithContentsOfFile(const std::string& path) {
    const std::optional<std::string> bytes = contentsOfFile(path);
    if (!bytes) return std::nullopt;
    return dictionaryFromPropertyList(*bytes);
}

}  // namespace foundation
