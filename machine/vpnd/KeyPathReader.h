// Typed look-ups at key paths inside a property-list file's root, for the daemon's validation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/PropertyList.h"

namespace vpnd {

using KeyPath = std::initializer_list<std::string_view>;

// Each look-up answers the value at `path` below the root, or throws ConfigurationError naming the
// file and the path ("<file>: Servers/com.apple.ppp.l2tp/IPv4 is missing").
class KeyPathReader {
  public:
    KeyPathReader(const foundation::PlistValue::Dictionary& root, std::string file);

    // Reads a property-list file whose root is a dictionary; throws when there is none.
    static foundation::PlistValue::Dictionary readRoot(const std::string& file);

    bool contains(KeyPath path) const;
    const foundation::PlistValue& value(KeyPath path) const;
    const foundation::PlistValue::Dictionary& dictionary(KeyPath path) const;
    const foundation::PlistValue::Array& array(KeyPath path) const;
    // The strings of an array, in order.
    std::vector<std::string> strings(KeyPath path) const;
    const std::string& string(KeyPath path) const;
    const std::string& nonEmptyString(KeyPath path) const;
    // An integer that may be left out: `absent` then.
    std::int64_t integerOr(KeyPath path, std::int64_t absent) const;

    // Throws "<file>: <path> <problem>".
    [[noreturn]] void fail(KeyPath path, std::string_view problem) const;

  private:
    // Throws naming the first `depth` keys of `path`.
    [[noreturn]] void failAt(KeyPath path, std::size_t depth, std::string_view problem) const;

    const foundation::PlistValue::Dictionary& root_;
    std::string file_;
};

}  // namespace vpnd
