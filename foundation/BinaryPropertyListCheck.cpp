/*
 * Screens a binary property list before a real parser sees it, refusing cycles, references outside
 * the offset table, strings holding a NUL, and lists that would unfold into too many nodes. The
 * trailer is checked first, because the later offset arithmetic relies on its values; objects are
 * then decoded one at a time as a depth-first walk from the root reaches them. Objects that the
 * root does not lead to are not examined.
 */
#include "foundation/BinaryPropertyListCheck.h"

#include <optional>
#include <vector>

namespace foundation {

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

enum ObjectType : std::uint8_t {
    kSimple = 0x00,
    kData = 0x40,
    kAsciiString = 0x50,
    kUtf16String = 0x60,
    kArray = 0xa0,
    kSet = 0xc0,
    kDictionary = 0xd0,
};

// A binary property list's layout: objects, then the table of their offsets, then the trailer.
class BinaryPropertyList {
  public:
    // nullopt when the trailer does not describe a table inside the file.
    static std::optional<BinaryPropertyList> open(std::string_view bytes) {
        // The shortest length let through is 8 + 32 = 40 bytes, so the subtraction that finds the
        // trailer cannot wrap and the trailer does not overlap the magic.
        if (bytes.size() < kMagic.size() + kTrailerSize || !bytes.starts_with(kMagic)) {
            return std::nullopt;
        }
        BinaryPropertyList list(bytes);
        const std::size_t trailer = bytes.size() - kTrailerSize;
        list.offsetSize_ = static_cast<std::uint8_t>(bytes[trailer + 6]);
        list.refSize_ = static_cast<std::uint8_t>(bytes[trailer + 7]);
        list.objectCount_ = list.unsignedAt(trailer + 8, 8);
        list.root_ = list.unsignedAt(trailer + 16, 8);
        list.tableOffset_ = list.unsignedAt(trailer + 24, 8);
        const bool sizesUsable = list.offsetSize_ >= 1 && list.offsetSize_ <= 8 &&
                                 list.refSize_ >= 1 && list.refSize_ <= 8;
        // Dividing the table's room by the entry size avoids a product that could overflow: 40
        // bytes of room with 2-byte offsets admit at most 20 objects. This bound also limits the
        // arrays that the walk sizes by objectCount().
        if (!sizesUsable || list.objectCount_ == 0 || list.root_ >= list.objectCount_ ||
            list.tableOffset_ < kMagic.size() || list.tableOffset_ >= trailer ||
            list.objectCount_ > (trailer - list.tableOffset_) / list.offsetSize_) {
            return std::nullopt;
        }
        return list;
    }

    std::uint64_t objectCount() const { return objectCount_; }
    std::uint64_t root() const { return root_; }

    // What the screen needs of one object: the objects it refers to, and whether it is a string
    // holding a NUL. nullopt when the object reaches outside the object area.
    struct Object {
        std::vector<std::uint64_t> references;
        bool stringWithNul = false;
    };

    // `index` must be below objectCount(); the table entry is read without a further check.
    std::optional<Object> object(std::uint64_t index) const {
        const std::uint64_t start = unsignedAt(tableOffset_ + index * offsetSize_, offsetSize_);
        if (start < kMagic.size() || start >= tableOffset_) return std::nullopt;
        std::uint64_t position = start;
        const auto marker = static_cast<std::uint8_t>(bytes_[position++]);
        // The high half of the marker is the type and the low half a small count: 0xa3 is an array
        // of 3 references. A low half of 0x0f says that the count is stored separately.
        const std::uint8_t type = marker & 0xf0;
        std::uint64_t count = marker & 0x0f;
        if (type == kSimple) return Object{};
        const bool counted = type == kData || type == kAsciiString || type == kUtf16String ||
                             type == kArray || type == kSet || type == kDictionary;
        if (!counted) return Object{};
        if (count == 0x0f) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (position >= tableOffset_) return std::nullopt;
            const auto countMarker = static_cast<std::uint8_t>(bytes_[position++]);
            // The low half is the exponent of the width. The bytes 5f 11 01 00 start an ASCII
            // string: 0x11 gives a width of 2, and the two bytes after it a count of 256.
            const unsigned width = 1u << (countMarker & 0x0f);
            if ((countMarker & 0xf0) != 0x10 || width > 8 || !fits(position, width)) {
                return std::nullopt;
            }
            count = unsignedAt(position, width);
            position += width;
        }
        switch (type) {
            case kAsciiString:
            case kUtf16String: {
                const std::uint64_t unit = type == kUtf16String ? 2 : 1;
                // The count is tested by division first, so that `count * unit` cannot overflow in
                // the call to fits.
                if (count > tableOffset_ / unit || !fits(position, count * unit)) {
                    return std::nullopt;
                }
                return Object{{}, holdsNul(position, count, unit)};
            }
            case kArray:
            case kSet:
            case kDictionary: {
                // A dictionary stores a key reference and a value reference for each entry, hence
                // twice the count. The doubling can wrap for a huge count, but the test of `count`
                // itself then rejects the object before the product is used.
                const std::uint64_t references = type == kDictionary ? 2 * count : count;
                if (count > tableOffset_ || !fits(position, references * refSize_)) {
                    return std::nullopt;
                }
                Object object;
                // Reserved only after fits has passed, so the memory asked for stays in proportion
                // to the file's size.
                object.references.reserve(references);
                for (std::uint64_t i = 0; i < references; ++i) {
                    object.references.push_back(unsignedAt(position + i * refSize_, refSize_));
                }
                return object;
            }
            default:
                return Object{};
        }
    }

  private:
    // Private, so that an instance comes only from open, which hands it out once the trailer has
    // passed its checks.
    explicit BinaryPropertyList(std::string_view bytes) : bytes_(bytes) {}

    // Big-endian unsigned integer of `width` (1 to 8) bytes; the caller has checked the bounds.
    std::uint64_t unsignedAt(std::uint64_t position, unsigned width) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) {
            value = (value << 8) | static_cast<std::uint8_t>(bytes_[position + i]);
        }
        return value;
    }

    // Whether `length` bytes from `position` lie inside the object area.
    bool fits(std::uint64_t position, std::uint64_t length) const {
        // Subtracting after the first comparison, instead of adding `length` to `position`, keeps
        // a huge length from wrapping round and passing.
        return position <= tableOffset_ && length <= tableOffset_ - position;
    }

    // A UTF-16 unit counts as NUL only when both its bytes are zero, so the letter A, stored as 00
    // 41, does not.
    bool holdsNul(std::uint64_t position, std::uint64_t count, std::uint64_t unit) const {
        for (std::uint64_t i = 0; i < count; ++i) {
            bool zero = true;
            for (std::uint64_t byte = 0; byte < unit; ++byte) {
                zero = zero && bytes_[position + i * unit + byte] == '\0';
            }
            if (zero) return true;
        }
        return false;
    }

    // A borrowed view: the caller's buffer must outlive this object.
    std::string_view bytes_;
    std::uint8_t offsetSize_ = 0;
    std::uint8_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t root_ = 0;
    std::uint64_t tableOffset_ = 0;
};

}  // namespace

// An object's node count is 1 plus the counts of its references, with a shared object added once
// per reference, as a parser that expands it would meet it. If the root array names one array
// twice and that array names one string twice, the inner array counts 1 + 1 + 1 = 3 and the root 1
// + 3 + 3 = 7, from only three stored objects; a `maxNodes` of 6 refuses it.
bool binaryPropertyListIsSafeToParse(std::string_view bytes, std::uint64_t maxNodes) {
    const std::optional<BinaryPropertyList> list = BinaryPropertyList::open(bytes);
    if (!list) return false;

    // Depth-first from the root without recursion, counting each object's expanded nodes once.
    enum class State : std::uint8_t { kUnseen, kOnPath, kCounted };
    std::vector<State> states(list->objectCount(), State::kUnseen);
    std::vector<std::uint64_t> nodes(list->objectCount(), 0);
    struct Frame {
        std::uint64_t index;
        std::vector<std::uint64_t> references;
        std::size_t next = 0;
        std::uint64_t nodes = 1;
    };
    std::vector<Frame> path;

    // Enters `index`, or adds its known count to the frame on top; false when unsafe.
    const auto visit = [&](std::uint64_t index) {
        // The range test must precede the lookup in `states`. An object met again while still on
        // the path contains itself, which would make the expansion endless.
        if (index >= list->objectCount() || states[index] == State::kOnPath) return false;
        if (states[index] == State::kCounted) {
            // There is a frame on top here: the root is entered unseen, so a counted object is
            // reached only through a parent.
            path.back().nodes += nodes[index];
            return path.back().nodes <= maxNodes;
        }
        std::optional<BinaryPropertyList::Object> object = list->object(index);
        if (!object || object->stringWithNul) return false;
        states[index] = State::kOnPath;
        // This may move the frames in memory, so the loop below takes `top` afresh on each round
        // and does not use it after a visit.
        path.push_back({index, std::move(object->references)});
        return true;
    };

    if (!visit(list->root())) return false;
    for (;;) {
        Frame& top = path.back();
        if (top.next < top.references.size()) {
            if (!visit(top.references[top.next++])) return false;
            continue;
        }
        // Both values are copied out because pop_back destroys the frame that `top` refers to.
        const std::uint64_t index = top.index;
        const std::uint64_t count = top.nodes;
        path.pop_back();
        states[index] = State::kCounted;
        nodes[index] = count;
        // Only the root leaves the path empty, and its total was compared with the limit at each
        // addition.
        if (path.empty()) return true;
        path.back().nodes += count;
        if (path.back().nodes > maxNodes) return false;
    }
}

}  // namespace foundation
