// SPDX-License-Identifier: MIT
#include "IniDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "Utf16Text.h"

// Blocks of 16 bytes compared at once where the processor has SSE2 (every
// x86-64 one); one unit at a time elsewhere.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define INIDOCUMENT_BLOCKS 1
#endif

// The line filter of the passes runs once a line: inlined where it is used;
// its rare branch is kept out, so that the common one stays small.
#if defined(__GNUC__)
#define INIDOCUMENT_INLINE __attribute__((always_inline)) inline
#define INIDOCUMENT_OUT_OF_LINE __attribute__((noinline))
#else
#define INIDOCUMENT_INLINE inline
#define INIDOCUMENT_OUT_OF_LINE
#endif

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The blanks that Windows' reader trims; ^Z is an old end-of-file mark.
bool IsBlank(unsigned c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1a; }

bool IsLineEnd(unsigned c) { return c == '\r' || c == '\n'; }

bool IsQuote(unsigned c) { return c == '"' || c == '\''; }

bool IsLeadByte(unsigned c) { return c >= 0x81 && c <= 0xFE; }

bool IsAsciiLetter(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

unsigned FoldAscii(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool IsBlankChar(char c) { return IsBlank(static_cast<unsigned char>(c)); }

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlankChar(text[begin])) ++begin;
    while (end > begin && IsBlankChar(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A value that the reader would trim or unquote is written inside quotes, so
// that it reads back as it was given.
std::string EncodeValue(const std::string& value) {
    if (value.empty()) return value;
    const bool quoted =
        value.size() >= 2 && IsQuote(static_cast<unsigned char>(value.front())) && value.front() == value.back();
    if (IsBlankChar(value.front()) || IsBlankChar(value.back()) || quoted) return '"' + value + '"';
    return value;
}

bool HoldsAny(const std::string& text, const char* characters) {
    return text.find_first_of(characters) != std::string::npos;
}

// The first character of name that is not a blank, or its end.
std::size_t FirstNotBlank(const std::string& name) {
    std::size_t at = 0;
    while (at < name.size() && IsBlankChar(name[at])) ++at;
    return at;
}

bool IsWritableName(const std::string& name) { return FirstNotBlank(name) < name.size() && !HoldsAny(name, "]=\r\n"); }

const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A byte text: one byte a unit; the byte after a lead byte of a double-byte
// character is compared exactly.
struct ByteUnits {
    static constexpr std::size_t kWidth = 1;
    static constexpr std::size_t kLowByte = 0;
    static constexpr bool kDoubleByte = true;
    const unsigned char* data;
    unsigned At(std::size_t at) const { return data[at]; }
    std::string ToText(const std::string& bytes, std::size_t begin, std::size_t end) const {
        return bytes.substr(begin, end - begin);
    }
    std::string FromText(const std::string& text) const { return text; }
};

// A UTF-16 text: two bytes a unit, in the text's byte order; handed over as UTF-8.
template <bool kBigEndian>
struct Utf16Units {
    static constexpr std::size_t kWidth = 2;
    static constexpr std::size_t kLowByte = kBigEndian ? 1 : 0;
    static constexpr bool kDoubleByte = false;
    static constexpr utf16::ByteOrder kOrder = kBigEndian ? utf16::ByteOrder::kBig : utf16::ByteOrder::kLittle;
    const unsigned char* data;
    unsigned At(std::size_t at) const {
        return kBigEndian ? (unsigned{data[at]} << 8) | data[at + 1] : data[at] | (unsigned{data[at + 1]} << 8);
    }
    std::string ToText(const std::string& bytes, std::size_t begin, std::size_t end) const {
        return utf16::ToUtf8(bytes, begin, end, kOrder);
    }
    std::string FromText(const std::string& text) const {
        std::string units;
        utf16::AppendUnits(text, kOrder, units);
        return units;
    }
};

// A name looked up, as units of the text. A name that no text of this
// encoding can hold (UTF-8 that does not come back the same from UTF-16)
// matches nothing.
struct Name {
    std::vector<unsigned> units;
    bool matchable = true;
    // The name in the text's bytes with the case bit (0x20) of each ASCII
    // letter set, and that bit alone in mask where the letter is: a text
    // matches where its bytes, or'ed with mask, are these. A byte after a
    // lead byte is compared exactly.
    std::string folded;
    std::string mask;
    bool hasLineEnd = false;  // a unit no name in a text can hold
    bool hasEquals = false;   // nor a key's
    // For a name of eight bytes or more that is compared by folded and mask:
    // their first and last eight bytes, for a check of two words that most
    // lines which are not the name fail.
    bool words = false;
    std::uint64_t headFolded = 0;
    std::uint64_t headMask = 0;
    std::uint64_t tailFolded = 0;
    std::uint64_t tailMask = 0;
};

template <typename Units>
Name NameOf(const Units& kind, const std::string& text) {
    Name name;
    const std::string units = kind.FromText(text);
    const Units view{reinterpret_cast<const unsigned char*>(units.data())};
    for (std::size_t at = 0; at + Units::kWidth <= units.size(); at += Units::kWidth) name.units.push_back(view.At(at));
    name.matchable = kind.ToText(units, 0, units.size()) == text;
    name.folded = units.substr(0, name.units.size() * Units::kWidth);
    name.mask.assign(name.folded.size(), '\0');
    bool trail = false;
    for (std::size_t k = 0; k < name.units.size(); ++k) {
        const unsigned u = name.units[k];
        name.hasLineEnd = name.hasLineEnd || IsLineEnd(u);
        name.hasEquals = name.hasEquals || u == '=';
        if (!trail && IsAsciiLetter(u)) {
            const std::size_t low = k * Units::kWidth + Units::kLowByte;
            name.folded[low] = static_cast<char>(name.folded[low] | 0x20);
            name.mask[low] = 0x20;
        }
        trail = !trail && Units::kDoubleByte && IsLeadByte(u) && k + 1 < name.units.size();
    }
    const std::size_t size = name.folded.size();
    name.words = name.matchable && !name.hasLineEnd && !name.hasEquals && size >= 8;
    if (name.words) {
        std::memcpy(&name.headFolded, name.folded.data(), 8);
        std::memcpy(&name.headMask, name.mask.data(), 8);
        std::memcpy(&name.tailFolded, name.folded.data() + size - 8, 8);
        std::memcpy(&name.tailMask, name.mask.data() + size - 8, 8);
    }
    return name;
}

// Whether the text's bytes at text are wanted's, with ASCII letters in
// either case: eight bytes at a time, the last eight overlapping.
bool SameFolded(const unsigned char* text, const Name& wanted) {
    const std::size_t size = wanted.folded.size();
    const char* folded = wanted.folded.data();
    const char* mask = wanted.mask.data();
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i)
            if ((text[i] | static_cast<unsigned char>(mask[i])) != static_cast<unsigned char>(folded[i])) return false;
        return true;
    }
    const auto same = [&](std::size_t i) {
        std::uint64_t ours;
        std::uint64_t bits;
        std::uint64_t theirs;
        std::memcpy(&ours, text + i, 8);
        std::memcpy(&bits, mask + i, 8);
        std::memcpy(&theirs, folded + i, 8);
        return (ours | bits) == theirs;
    };
    for (std::size_t i = 0; i + 8 <= size; i += 8)
        if (!same(i)) return false;
    return size % 8 == 0 || same(size - 8);
}

// The lines a pass stops at: those that start with a blank or another
// control character (the line's first character is further on), with '['
// (a header, or a key that starts with it), or with the first unit of a key
// looked up followed, that key's length further on, by what may end its name
// (a blank, '=', the line's end).
struct LineFilter {
    static constexpr int kMost = 8;
    struct Key {
        unsigned first;      // an empty name starts where its line's '=' is
        std::size_t length;  // in units
        const Name* name;    // when set, only a line that starts with it stops the pass
    };
    Key keys[kMost] = {};
    int keyCount = 0;
    bool every = false;  // more keys than kMost: every line stops the pass
    // Not 0: a '[' line stops the pass only when this unit (a letter in
    // either case) or a blank or control character follows the '['.
    unsigned afterBracket = 0;
    // When set, a '[' line stops the pass only when this name, or a blank or
    // control character, follows the '['.
    const Name* bracketName = nullptr;

    void Add(unsigned first, std::size_t length, const Name* name = nullptr) {
        if (keyCount == kMost) {
            every = true;
            return;
        }
        keys[keyCount++] = Key{first, length, name};
    }
};

#ifdef INIDOCUMENT_BLOCKS
int LowestBit(unsigned long long mask) {
#if defined(__GNUC__)
    return __builtin_ctzll(mask);
#else
    int bit = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++bit;
    }
    return bit;
#endif
}

// Sixteen bytes as lanes of units: a bit per unit in a mask (the first bit of
// its bytes), set where a comparison holds.
template <typename Units>
struct Lanes;

template <>
struct Lanes<ByteUnits> {
    static __m128i Load(const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
    static __m128i Splat(unsigned c) { return _mm_set1_epi8(static_cast<char>(c)); }
    static __m128i Same(__m128i v, __m128i c) { return _mm_cmpeq_epi8(v, c); }
    static unsigned Mask(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
};

template <bool kBigEndian>
struct Lanes<Utf16Units<kBigEndian>> {
    static __m128i Load(const unsigned char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return kBigEndian ? _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)) : v;
    }
    static __m128i Splat(unsigned c) { return _mm_set1_epi16(static_cast<short>(c)); }
    static __m128i Same(__m128i v, __m128i c) { return _mm_cmpeq_epi16(v, c); }
    static unsigned Mask(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)) & 0x5555u; }
};

#endif

// The reading of one text in one encoding. Positions are byte positions in
// the text's bytes; units lie at first + k * kWidth.
template <typename Units>
class Reader {
public:
    static constexpr std::size_t W = Units::kWidth;

    struct SectionSpan {
        bool found = false;
        std::size_t headerEnd = 0;         // end of the header line, terminator excluded
        std::size_t headerTerminator = 0;  // bytes of its terminator
        std::size_t bodyBegin = 0;         // first byte after the header line
        std::size_t bodyEnd = kNone;       // start of the next header line, or the end; kNone: not reached
    };

    struct KeySpan {
        bool found = false;
        bool hasEquals = false;
        std::size_t valueBegin = 0;  // the trimmed raw value, or the name's end without '='
        std::size_t valueEnd = 0;
    };

    Reader(const std::string& bytes, std::size_t first, std::size_t end)
        : bytes_(bytes), units_{reinterpret_cast<const unsigned char*>(bytes.data())}, first_(first), end_(end) {}

    unsigned At(std::size_t at) const { return units_.At(at); }
    std::size_t First() const { return first_; }
    std::size_t End() const { return end_; }
    // Whether text (in this encoding, its first line at first) is empty or ends in a line end.
    static bool EndsInLineEnd(const std::string& text, std::size_t first) {
        return text.size() <= first ||
               IsLineEnd(Units{reinterpret_cast<const unsigned char*>(text.data())}.At(text.size() - W));
    }
    Name NameFor(const std::string& text) const { return NameOf(units_, text); }
    std::string ToText(std::size_t begin, std::size_t end) const { return units_.ToText(bytes_, begin, end); }
    std::string FromText(const std::string& text) const { return units_.FromText(text); }

    void Trim(std::size_t& begin, std::size_t& end) const {
        while (begin < end && IsBlank(At(begin))) begin += W;
        while (end > begin && IsBlank(At(end - W))) end -= W;
    }

    std::size_t SkipBlanks(std::size_t at) const {
        while (at < end_ && IsBlank(At(at))) at += W;
        return at;
    }

    // The first unit from at that is a, b or c, or the end.
    std::size_t FindFirst(std::size_t at, unsigned a, unsigned b, unsigned c) const {
#ifdef INIDOCUMENT_BLOCKS
        using L = Lanes<Units>;
        const __m128i va = L::Splat(a);
        const __m128i vb = L::Splat(b);
        const __m128i vc = L::Splat(c);
        for (; at + 16 <= end_; at += 16) {
            const __m128i v = L::Load(units_.data + at);
            const unsigned mask = L::Mask(_mm_or_si128(_mm_or_si128(L::Same(v, va), L::Same(v, vb)), L::Same(v, vc)));
            if (mask != 0) return at + static_cast<std::size_t>(LowestBit(mask));
        }
#endif
        for (; at < end_; at += W) {
            const unsigned u = At(at);
            if (u == a || u == b || u == c) return at;
        }
        return end_;
    }

    std::size_t LineEndFrom(std::size_t at) const { return FindFirst(at, '\r', '\n', '\n'); }

    std::size_t TerminatorAt(std::size_t end) const {
        if (end >= end_) return 0;
        return At(end) == '\r' && end + W < end_ && At(end + W) == '\n' ? 2 * W : W;
    }

    // A pass over the lines that the filter lets stop it.
    struct Scan {
        // An entry of the table by a line's first unit: the lengths, in
        // bytes, of the (at most two) keys that start with the unit, 15 bits
        // each, 0 for none; or kByPasses when Passes must judge the line (a
        // blank or control character, '[', every line, more keys, an empty
        // or a very long name); kBracket for '[' when only the unit after it
        // decides.
        static constexpr std::uint32_t kByPasses = std::uint32_t{1} << 31;
        static constexpr std::uint32_t kBracket = std::uint32_t{1} << 30;
        static constexpr std::uint32_t kLengthBits = 15;
        static constexpr std::uint32_t kLongest = (std::uint32_t{1} << kLengthBits) - 1;

        explicit Scan(const LineFilter& lines) : filter(lines) {
            for (unsigned u = 0; u < 256; ++u) keysOf[u] = (filter.every || u <= 0x20 || u == '[') ? kByPasses : 0;
            if (filter.afterBracket != 0) keysOf['['] = kBracket;
            for (int k = 0; k < filter.keyCount; ++k) {
                const unsigned first = filter.keys[k].first;
                if (first > 0xFF) {
                    anyAbove = true;
                    continue;
                }
                const std::size_t length = filter.keys[k].length * W;
                Add(first, length, k);
                if (IsAsciiLetter(first)) Add(first ^ 0x20, length, k);
            }
        }

        void Add(unsigned first, std::size_t length, int key) {
            std::uint32_t& entry = keysOf[first];
            if (entry & (kByPasses | kBracket)) return;
            if (length == 0 || length > kLongest || (entry >> kLengthBits) != 0) {
                entry = kByPasses;
            } else {
                keyOf[first][entry == 0 ? 0 : 1] = static_cast<std::uint8_t>(key);
                entry |= static_cast<std::uint32_t>(length) << ((entry == 0) ? 0 : kLengthBits);
            }
        }

        LineFilter filter;
        std::uint32_t keysOf[256] = {};
        // The keys of the two lengths of each entry, by their index in the filter.
        std::uint8_t keyOf[256][2] = {};
        bool anyAbove = false;  // a key starts with a unit above 0xFF
    };

    // Passes, quicker: one table gives the keys that start with the line's
    // first unit, and only what follows each of them at its length is looked
    // at; the rare lines go on to StopsByRule.
    INIDOCUMENT_INLINE bool Stops(const Scan& scan, std::size_t at) const {
        const unsigned u = At(at);
        if (u > 0xFF) return (scan.anyAbove || scan.filter.every) && StopsByRule(scan, at, Scan::kByPasses);
        const std::uint32_t keys = scan.keysOf[u];
        if (keys == 0) return false;
        if (keys & (Scan::kByPasses | Scan::kBracket)) return StopsByRule(scan, at, keys);
        const std::size_t first = at + (keys & Scan::kLongest);
        if ((first >= end_ || EndsName(At(first))) && StartsWith(at, scan.filter.keys[scan.keyOf[u][0]].name))
            return true;
        const std::uint32_t second = keys >> Scan::kLengthBits;
        return second != 0 && (at + second >= end_ || EndsName(At(at + second))) &&
               StartsWith(at, scan.filter.keys[scan.keyOf[u][1]].name);
    }

    // Whether the text at at may start with name, as names are compared:
    // decided here only where that costs a few loads (see MatchName).
    INIDOCUMENT_OUT_OF_LINE bool StartsWith(std::size_t at, const Name* name) const {
        if (name == nullptr || !name->matchable || name->hasLineEnd || name->hasEquals) return true;
        const std::size_t size = name->folded.size();
        if (end_ - at < size) return false;
        if (!name->words) return SameFolded(units_.data + at, *name);
        // Most lines that are not the name differ in its first or last eight
        // bytes; up to 16 bytes, the two words are the whole name.
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, units_.data + at, 8);
        std::memcpy(&tail, units_.data + at + size - 8, 8);
        if ((head | name->headMask) != name->headFolded || (tail | name->tailMask) != name->tailFolded) return false;
        return size <= 16 || SameFolded(units_.data + at, *name);
    }

    bool StopsByRule(const Scan& scan, std::size_t at, std::uint32_t keys) const {
        return (keys & Scan::kBracket) ? BracketLineStops(at, scan.filter) : Passes(scan.filter, at);
    }

    bool EndsName(unsigned c) const { return c <= 0x20 || c == '='; }

    // A '[' line at at, when only what follows the '[' decides.
    bool BracketLineStops(std::size_t at, const LineFilter& filter) const {
        if (at + W >= end_) return true;
        const unsigned next = At(at + W);
        if (next <= 0x20) return true;
        return FoldAscii(next) == FoldAscii(filter.afterBracket) && StartsWith(at + W, filter.bracketName);
    }

    bool Passes(const LineFilter& filter, std::size_t at) const {
        const unsigned u = At(at);
        if (u == '[' && filter.afterBracket != 0) return BracketLineStops(at, filter);
        if (filter.every || u <= 0x20 || u == '[') return true;
        for (int k = 0; k < filter.keyCount; ++k) {
            if (FoldAscii(u) != FoldAscii(filter.keys[k].first)) continue;
            const std::size_t after = at + filter.keys[k].length * W;
            if (after >= end_ || EndsName(At(after))) return true;
        }
        return false;
    }

    // Where a pass is: the block it looked at last and the line starts in it
    // not yet handed out, so that going on from inside that block does not
    // look at the block again.
    struct Cursor {
        std::size_t block = kNone;
        unsigned long long starts = 0;
    };

    // The start of the next line from at whose first unit passes the filter.
    std::size_t NextLine(std::size_t at, const Scan& scan, Cursor& cursor) const {
#ifdef INIDOCUMENT_BLOCKS
        if (cursor.block != kNone && at >= cursor.block && at < cursor.block + kBlock) {
            unsigned long long starts = cursor.starts & (~0ull << (at - cursor.block));
            while (starts != 0) {
                const std::size_t candidate = cursor.block + static_cast<std::size_t>(LowestBit(starts));
                starts &= starts - 1;
                if (Stops(scan, candidate)) {
                    cursor.starts = starts;
                    return candidate;
                }
            }
            at = cursor.block + kBlock;
        }
        cursor.block = kNone;
#else
        (void)cursor;
#endif
        while (at < end_) {
            if (at == first_) {
                if (!IsLineEnd(At(at)) && Stops(scan, at)) return at;
                at += W;
                continue;
            }
#ifdef INIDOCUMENT_BLOCKS
            if (at + kBlock <= end_) {
                unsigned long long starts = BlockStarts(at);
                while (starts != 0) {
                    const std::size_t candidate = at + static_cast<std::size_t>(LowestBit(starts));
                    starts &= starts - 1;
                    if (Stops(scan, candidate)) {
                        cursor.block = at;
                        cursor.starts = starts;
                        return candidate;
                    }
                }
                at += kBlock;
                continue;
            }
#endif
            if (IsLineEnd(At(at - W)) && !IsLineEnd(At(at)) && Stops(scan, at)) return at;
            at += W;
        }
        return end_;
    }

#ifdef INIDOCUMENT_BLOCKS
    static constexpr std::size_t kBlock = 64;
    static constexpr int kLanes = kBlock / 16;

    // The bits of a 16-byte comparison in a 64-byte block's mask.
    static unsigned long long Bits(__m128i m, int lane) {
        return static_cast<unsigned long long>(Lanes<Units>::Mask(m)) << (16 * lane);
    }

    // The lines that start in the 64 bytes from at: bit i for the unit at
    // at + i, a unit that follows a line end and is none itself.
    unsigned long long BlockStarts(std::size_t at) const {
        using L = Lanes<Units>;
        const __m128i cr = L::Splat('\r');
        const __m128i lf = L::Splat('\n');
        const unsigned char* const block = units_.data + at;
        unsigned long long ends = 0;
        for (int i = 0; i < kLanes; ++i) {
            const __m128i v = L::Load(block + 16 * i);
            ends |= Bits(_mm_or_si128(L::Same(v, cr), L::Same(v, lf)), i);
        }
        const unsigned long long starts = ((ends << W) | (IsLineEnd(At(at - W)) ? 1u : 0u)) & ~ends;
        return starts;
    }
#endif

    // Compares a name in the text, from at, with wanted as names are
    // compared: ASCII letters in either case, other units as they are (the
    // byte after a lead byte exactly). The name in the text may not run past
    // its line, nor, for a key, past an '='. The position after the matched
    // units, or kNone.
    std::size_t MatchName(std::size_t at, const Name& wanted, bool isKey) const {
        if (!wanted.matchable) return kNone;
        if (!wanted.hasLineEnd && !(isKey && wanted.hasEquals)) {
            // Then a text that matches holds no line end (nor '=') there
            // either: the bytes are compared eight at a time.
            const std::size_t size = wanted.folded.size();
            if (at > end_ || end_ - at < size) return kNone;
            return SameFolded(units_.data + at, wanted) ? at + size : kNone;
        }
        bool trail = false;
        const std::size_t count = wanted.units.size();
        for (std::size_t k = 0; k < count; ++k, at += W) {
            if (at >= end_) return kNone;
            const unsigned ours = At(at);
            if (IsLineEnd(ours) || (isKey && ours == '=')) return kNone;
            const unsigned theirs = wanted.units[k];
            if (trail) {
                if (ours != theirs) return kNone;
                trail = false;
            } else {
                if (FoldAscii(ours) != FoldAscii(theirs)) return kNone;
                trail = Units::kDoubleByte && IsLeadByte(theirs) && k + 1 < count;
            }
        }
        return at;
    }

    // The first section named wanted: one pass over the lines that start with
    // '[' (or a blank) up to it.
    SectionSpan FindSection(const Name& wanted) const {
        SectionSpan section;
        if (!wanted.matchable) return section;
        // Only '[' lines go on, and of those only the ones whose name could
        // start with the wanted one's first unit.
        LineFilter headers;
        headers.afterBracket = wanted.units.empty() ? unsigned{']'} : wanted.units[0];
        if (!wanted.units.empty()) headers.bracketName = &wanted;
        const Scan scan(headers);
        Cursor cursor;
        for (std::size_t line = NextLine(first_, scan, cursor); line < end_; line = NextLine(line + W, scan, cursor)) {
            const std::size_t at = SkipBlanks(line);
            if (at >= end_ || At(at) != '[') {
                line = at;
                continue;
            }
            std::size_t close = MatchName(SkipBlanks(at + W), wanted, false);
            if (close == kNone) continue;
            close = SkipBlanks(close);
            if (close >= end_ || At(close) != ']') continue;
            // The name runs to the last ']' of the line: none may follow.
            const std::size_t end = FindFirst(close + W, ']', '\r', '\n');
            if (end < end_ && At(end) == ']') {
                line = end;
                continue;
            }
            section.found = true;
            section.headerEnd = end;
            section.headerTerminator = TerminatorAt(end);
            section.bodyBegin = end + section.headerTerminator;
            return section;
        }
        return section;
    }

    // The first line of each key inside the section, in one pass over its
    // lines that stops once every key is found. Each line is looked at only
    // if its first unit starts a key looked up (or '[', or a blank), and is
    // compared only with the keys that start with that unit. Sets bodyEnd
    // when the pass reaches the section's end.
    void FindKeys(SectionSpan& section, const Name keys[], std::size_t count, KeySpan spans[]) const {
        LineFilter filter;
        std::size_t missing = 0;
        for (std::size_t k = 0; k < count; ++k) {
            spans[k] = KeySpan();
            if (!keys[k].matchable) continue;
            ++missing;
            // An empty name starts where its line's '=' is.
            filter.Add(keys[k].units.empty() ? unsigned{'='} : keys[k].units[0], keys[k].units.size(), &keys[k]);
        }
        const Scan scan(filter);
        Cursor cursor;
        for (std::size_t line = NextLine(section.bodyBegin, scan, cursor); line < end_;
             line = NextLine(line, scan, cursor)) {
            const std::size_t at = SkipBlanks(line);
            if (at >= end_ || IsLineEnd(At(at)) || At(at) == ';') {
                line = at + W;
                continue;
            }
            const unsigned first = At(at);
            if (first == '[') {
                // A header ends the section; a '[' line without ']' is a key.
                const std::size_t close = FindFirst(at + W, ']', '\r', '\n');
                if (close < end_ && At(close) == ']') {
                    section.bodyEnd = line;
                    return;
                }
            }
            if (missing == 0) {
                line = at + W;
                continue;
            }
            std::size_t next = at + W;
            for (std::size_t k = 0; k < count; ++k) {
                if (spans[k].found || !keys[k].matchable) continue;
                const std::vector<unsigned>& name = keys[k].units;
                const unsigned start = name.empty() ? unsigned{'='} : name[0];
                if (FoldAscii(start) != FoldAscii(first)) continue;
                // Only a blank, '=' or the line's end may follow the name.
                const std::size_t follows = at + name.size() * W;
                if (follows < end_) {
                    const unsigned u = At(follows);
                    if (!IsBlank(u) && u != '=' && !IsLineEnd(u)) continue;
                }
                const std::size_t nameEnd = MatchName(at, keys[k], true);
                if (nameEnd == kNone) continue;
                const std::size_t after = SkipBlanks(nameEnd);
                const std::size_t lineEnd = LineEndFrom(after);
                KeySpan& key = spans[k];
                if (after < end_ && At(after) == '=') {
                    key.hasEquals = true;
                    key.valueBegin = after + W;
                } else if (after == lineEnd) {
                    // Without '=', a value goes right after the name.
                    key.valueBegin = nameEnd;
                } else {
                    continue;
                }
                key.found = true;
                key.valueEnd = key.hasEquals ? lineEnd : nameEnd;
                Trim(key.valueBegin, key.valueEnd);
                --missing;
                next = lineEnd;
            }
            if (missing == 0) return;
            line = next;
        }
        section.bodyEnd = end_;
    }

    std::string ValueAsRead(std::size_t begin, std::size_t end) const {
        if (end - begin >= 2 * W && IsQuote(At(begin)) && At(begin) == At(end - W)) return ToText(begin + W, end - W);
        return ToText(begin, end);
    }

    // Where a new key of the section goes: after its last key line, or after
    // its header; eolFirst when that line has no terminator. Trailing blank
    // lines and comments are passed over once each, from the section's end.
    std::size_t NewKeyPosition(const SectionSpan& section, bool& eolFirst) const {
        std::size_t at = section.bodyEnd;
        while (at > section.bodyBegin) {
            while (at > section.bodyBegin && (IsBlank(At(at - W)) || IsLineEnd(At(at - W)))) at -= W;
            if (at == section.bodyBegin) break;
            std::size_t begin = at - W;
            while (begin > section.bodyBegin && !IsLineEnd(At(begin - W))) begin -= W;
            const std::size_t first = SkipBlanks(begin);
            if (At(first) != ';') {
                const std::size_t end = LineEndFrom(first);
                const std::size_t terminator = TerminatorAt(end);
                eolFirst = terminator == 0;
                return end + terminator;
            }
            at = begin;
        }
        eolFirst = section.headerTerminator == 0;
        return section.headerEnd + section.headerTerminator;
    }

    // The line ending the text already uses, as text; CR LF in an empty text.
    std::string LineEnding() const {
        const std::size_t end = LineEndFrom(first_);
        if (end >= end_) return "\r\n";
        if (TerminatorAt(end) == 2 * W) return "\r\n";
        return At(end) == '\r' ? "\r" : "\n";
    }

    bool EndsInLineEnd() const { return end_ <= first_ || IsLineEnd(At(end_ - W)); }

    IniDocument::Line LineAt(std::size_t begin, std::size_t firstOfText) const {
        IniDocument::Line line{};
        line.begin = begin;
        line.end = LineEndFrom(begin);
        line.terminator = TerminatorAt(line.end);
        std::size_t first = begin == firstOfText ? first_ : begin;
        std::size_t last = line.end;
        Trim(first, last);
        if (first == last) {
            line.kind = IniDocument::LineKind::kBlank;
            return line;
        }
        if (At(first) == ';') {
            line.kind = IniDocument::LineKind::kComment;
            return line;
        }
        if (At(first) == '[') {
            std::size_t close = last;
            while (close > first + W && At(close - W) != ']') close -= W;
            if (close > first + W) {
                close -= W;
                line.kind = IniDocument::LineKind::kSection;
                std::size_t nameBegin = first + W;
                std::size_t nameEnd = close;
                Trim(nameBegin, nameEnd);
                line.name = ToText(nameBegin, nameEnd);
                return line;
            }
        }
        line.kind = IniDocument::LineKind::kKey;
        std::size_t equals = first;
        while (equals < last && At(equals) != '=') equals += W;
        line.hasEquals = equals < last;
        std::size_t nameEnd = line.hasEquals ? equals : last;
        std::size_t nameBegin = first;
        Trim(nameBegin, nameEnd);
        line.name = ToText(nameBegin, nameEnd);
        line.valueBegin = line.hasEquals ? equals + W : last;
        line.valueEnd = last;
        Trim(line.valueBegin, line.valueEnd);
        line.value = ValueAsRead(line.valueBegin, line.valueEnd);
        return line;
    }

private:
    const std::string& bytes_;
    Units units_;
    std::size_t first_;  // where the first line's text begins
    std::size_t end_;
};

// Calls body with the reader of the document's encoding.
template <typename Body>
auto WithReader(const std::string& bytes, IniDocument::Encoding encoding, std::size_t end, Body body) {
    switch (encoding) {
        case IniDocument::Encoding::kUtf16Le: return body(Reader<Utf16Units<false>>(bytes, 2, end));
        case IniDocument::Encoding::kUtf16Be: return body(Reader<Utf16Units<true>>(bytes, 2, end));
        case IniDocument::Encoding::kBytes: break;
    }
    // A UTF-8 mark is kept but does not belong to the first line's name.
    return body(Reader<ByteUnits>(bytes, StartsWith(bytes, kUtf8Mark) ? 3 : 0, end));
}

// The keys of one section, in one pass over the text up to the end of the
// section (or until every key is found).
template <typename Reader>
void Lookup(const Reader& reader, const std::string& section, const std::string keys[], std::size_t count,
            std::string values[], bool found[]) {
    for (std::size_t k = 0; k < count; ++k) found[k] = false;
    auto span = reader.FindSection(reader.NameFor(Trimmed(section)));
    if (!span.found) return;
    std::vector<Name> names;
    names.reserve(count);
    for (std::size_t k = 0; k < count; ++k) names.push_back(reader.NameFor(Trimmed(keys[k])));
    std::vector<typename Reader::KeySpan> lines(count);
    reader.FindKeys(span, names.data(), count, lines.data());
    for (std::size_t k = 0; k < count; ++k) {
        if (!lines[k].found) continue;
        values[k] = reader.ValueAsRead(lines[k].valueBegin, lines[k].valueEnd);
        found[k] = true;
    }
}

// Two names as the reader compares them (see MatchName).
template <typename Units>
bool SameName(const Name& a, const Name& b) {
    const std::size_t count = a.units.size();
    if (b.units.size() != count) return false;
    bool trail = false;
    for (std::size_t k = 0; k < count; ++k) {
        if (trail) {
            if (a.units[k] != b.units[k]) return false;
            trail = false;
        } else {
            if (FoldAscii(a.units[k]) != FoldAscii(b.units[k])) return false;
            trail = Units::kDoubleByte && IsLeadByte(b.units[k]) && k + 1 < count;
        }
    }
    return true;
}

template <typename Reader>
struct UnitsOf;
template <typename Units>
struct UnitsOf<Reader<Units>> {
    using Type = Units;
};

// One change of the text: the bytes [begin, end) give way to insert.
struct Splice {
    std::size_t begin;
    std::size_t end;
    int rank;            // at one position: a value first, then new keys, then new sections
    bool lineEndFirst;   // a new section: a line end before it unless the text before ends in one
    std::string insert;  // in the text's units
    std::size_t order;   // as planned
};

// The splices that the edits, made one after another by Set, come to: one
// pass over the text for each section named. A section or key named twice
// (as names match) is one, with the first spelling and the last value. False
// when a name matches nothing in this encoding, when a key's value is empty
// and another follows, or when the text's lines end in a lone CR: Set alone
// then knows.
template <typename Reader>
bool Plan(const Reader& reader, const std::string& bytes, const IniDocument::Edit edits[], std::size_t count,
          std::vector<Splice>& splices) {
    using Units = typename UnitsOf<Reader>::Type;
    struct Key {
        std::string text;
        const std::string* value;
    };
    struct Section {
        std::string text;
        Name name;
        std::vector<Key> keys;
        std::vector<Name> names;  // of the keys, as the pass takes them
    };
    std::vector<Section> sections;
    sections.reserve(count);  // a pointer to one stays valid
    Section* current = nullptr;
    for (std::size_t e = 0; e < count; ++e) {
        // The edits of a batch mostly name one section, spelled alike.
        if (current == nullptr || edits[e].section != edits[e - 1].section) {
            Name sectionName = reader.NameFor(Trimmed(edits[e].section));
            if (!sectionName.matchable) return false;
            current = nullptr;
            for (Section& each : sections)
                if (SameName<Units>(each.name, sectionName)) current = &each;
            if (current == nullptr) {
                sections.push_back(Section{Trimmed(edits[e].section), std::move(sectionName), {}, {}});
                current = &sections.back();
            }
        }
        Name keyName = reader.NameFor(Trimmed(edits[e].key));
        if (!keyName.matchable) return false;
        std::size_t k = 0;
        while (k < current->names.size() && !SameName<Units>(current->names[k], keyName)) ++k;
        if (k == current->names.size()) {
            current->keys.push_back(Key{Trimmed(edits[e].key), &edits[e].value});
            current->names.push_back(std::move(keyName));
        } else if (current->keys[k].value->empty()) {
            // An empty value leaves the blanks around it to the trim, so the
            // next value of the key goes after them: Set alone knows where.
            return false;
        } else {
            current->keys[k].value = &edits[e].value;
        }
    }
    const std::string eol = reader.LineEnding();
    // A new line ending in a lone CR takes an LF after it for its own
    // terminator, and the next new line then goes after that LF: Set alone
    // knows where each goes.
    if (eol == "\r") return false;
    std::vector<typename Reader::KeySpan> lines;
    for (const Section& section : sections) {
        auto span = reader.FindSection(section.name);
        std::string added;  // the new key lines, as text
        if (!span.found) {
            for (const Key& key : section.keys) added += key.text + "=" + EncodeValue(*key.value) + eol;
            splices.push_back(Splice{reader.End(), reader.End(), 2, true,
                                     reader.FromText("[" + section.text + "]" + eol + added), 0});
            continue;
        }
        lines.assign(section.names.size(), typename Reader::KeySpan());
        reader.FindKeys(span, section.names.data(), section.names.size(), lines.data());
        for (std::size_t k = 0; k < section.names.size(); ++k) {
            const std::string text = EncodeValue(*section.keys[k].value);
            const auto& line = lines[k];
            if (!line.found) {
                added += section.keys[k].text + "=" + text + eol;
                continue;
            }
            const std::string units = reader.FromText(text);
            if (line.hasEquals && bytes.compare(line.valueBegin, line.valueEnd - line.valueBegin, units) == 0) continue;
            // Only the value's units change; the key's spelling, blanks and
            // the line ending stay.
            splices.push_back(Splice{line.valueBegin, line.valueEnd, 0, false,
                                     line.hasEquals ? units : reader.FromText("=" + text), 0});
        }
        if (added.empty()) continue;
        bool eolFirst = false;
        const std::size_t at = reader.NewKeyPosition(span, eolFirst);
        splices.push_back(Splice{at, at, 1, false, reader.FromText((eolFirst ? eol : std::string()) + added), 0});
    }
    return true;
}

}  // namespace

IniDocument::IniDocument(std::string bytes) : bytes_(std::move(bytes)) {
    end_ = bytes_.size();
    if (StartsWith(bytes_, kUtf16LeMark) || StartsWith(bytes_, kUtf16BeMark)) {
        encoding_ = StartsWith(bytes_, kUtf16LeMark) ? Encoding::kUtf16Le : Encoding::kUtf16Be;
        // An odd last byte belongs to no unit; it stays last.
        end_ -= end_ % 2;
    }
}

IniDocument::Line IniDocument::LineAt(std::size_t begin) const {
    return WithReader(bytes_, encoding_, end_, [&](const auto& reader) { return reader.LineAt(begin, FirstLine()); });
}

bool IniDocument::Find(const std::string& section, const std::string& key, std::string& value) const {
    bool found = false;
    WithReader(bytes_, encoding_, end_, [&](const auto& reader) {
        Lookup(reader, section, &key, 1, &value, &found);
        return 0;
    });
    return found;
}

void IniDocument::FindKeys(const std::string& section, const char* const keys[], std::size_t count,
                           std::string values[], bool found[]) const {
    const std::vector<std::string> names(keys, keys + count);
    WithReader(bytes_, encoding_, end_, [&](const auto& reader) {
        Lookup(reader, section, names.data(), count, values, found);
        return 0;
    });
}

bool IniDocument::IsWritable(const std::string& section, const std::string& key, const std::string& value) {
    if (!IsWritableName(section) || !IsWritableName(key) || HoldsAny(value, "\r\n")) return false;
    const char first = key[FirstNotBlank(key)];
    return first != '[' && first != ';';
}

bool IniDocument::Accepts(const std::string& section, const std::string& key, const std::string& value) const {
    if (!IsWritable(section, key, value)) return false;
    return encoding_ == Encoding::kBytes ||
           (utf16::IsValidUtf8(Trimmed(section)) && utf16::IsValidUtf8(Trimmed(key)) && utf16::IsValidUtf8(value));
}

// The splices of a batch on one text, in the order they are made.
struct IniDocument::Planned {
    std::vector<Splice> splices;
};

namespace {

// Plan, and the splices put in the order of the text: 1 with splices, 0 for
// none, -1 when Set alone knows.
template <typename Reader>
int Sorted(const Reader& reader, const std::string& bytes, const IniDocument::Edit edits[], std::size_t count,
           std::vector<Splice>& splices) {
    if (!Plan(reader, bytes, edits, count, splices)) return -1;
    if (splices.empty()) return 0;
    // Not stable_sort: it takes memory of its own and, without it, quietly
    // goes on more slowly. The rank orders the ties but for the new
    // sections, which stay in the order planned.
    for (std::size_t k = 0; k < splices.size(); ++k) splices[k].order = k;
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        if (a.begin != b.begin) return a.begin < b.begin;
        return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
    });
    return 1;
}

// The text with the splices made, in one copy.
template <typename Reader>
std::string Spliced(const Reader& reader, const std::string& bytes, const std::vector<Splice>& splices) {
    const std::string eol = reader.FromText(reader.LineEnding());
    std::size_t size = bytes.size();
    for (const Splice& splice : splices) size += splice.insert.size() + eol.size() - (splice.end - splice.begin);
    std::string edited;
    edited.reserve(size);
    std::size_t copied = 0;
    for (const Splice& splice : splices) {
        edited.append(bytes, copied, splice.begin - copied);
        if (splice.lineEndFirst && !Reader::EndsInLineEnd(edited, reader.First())) edited += eol;
        edited += splice.insert;
        copied = splice.end;
    }
    edited.append(bytes, copied, std::string::npos);
    return edited;
}

}  // namespace

IniDocument::SetResult IniDocument::SetAll(const Edit edits[], std::size_t count) {
    for (std::size_t e = 0; e < count; ++e)
        if (!Accepts(edits[e].section, edits[e].key, edits[e].value)) return SetResult::kRefused;
    std::string edited;
    const int planned = WithReader(bytes_, encoding_, end_, [&](const auto& reader) {
        std::vector<Splice> splices;
        const int found = Sorted(reader, bytes_, edits, count, splices);
        if (found > 0) edited = Spliced(reader, bytes_, splices);
        return found;
    });
    if (planned == 0) return SetResult::kUnchanged;
    if (planned > 0) {
        planned_.reset();
        end_ = end_ + edited.size() - bytes_.size();
        bytes_.swap(edited);
        return SetResult::kChanged;
    }
    // Each edit on its own (see Plan); unchanged, as above, when the bytes
    // come back as they were, so the text is kept to compare (a rare text:
    // a third copy for a moment).
    const std::string before = bytes_;
    for (std::size_t e = 0; e < count; ++e) Set(edits[e].section, edits[e].key, edits[e].value);
    return bytes_ == before ? SetResult::kUnchanged : SetResult::kChanged;
}

bool IniDocument::WouldChange(const Edit edits[], std::size_t count) const {
    const int planned = WithReader(bytes_, encoding_, end_, [&](const auto& reader) {
        std::vector<Splice> splices;
        if (!Plan(reader, bytes_, edits, count, splices)) return -1;
        return splices.empty() ? 0 : 1;
    });
    if (planned >= 0) return planned > 0;
    IniDocument copy(bytes_);
    return copy.SetAll(edits, count) == SetResult::kChanged;
}

bool IniDocument::PlanAll(const Edit edits[], std::size_t count) {
    planned_.reset();
    for (std::size_t e = 0; e < count; ++e)
        if (!Accepts(edits[e].section, edits[e].key, edits[e].value)) return false;
    std::vector<Splice> splices;
    const int found = WithReader(bytes_, encoding_, end_,
                                 [&](const auto& reader) { return Sorted(reader, bytes_, edits, count, splices); });
    if (found < 0) return WouldChange(edits, count);
    // With nothing to make, no plan is kept.
    if (found == 0) return false;
    planned_ = std::make_shared<Planned>(Planned{std::move(splices)});
    return true;
}

IniDocument::SetResult IniDocument::MakePlanned() {
    if (planned_ == nullptr || planned_->splices.empty()) return SetResult::kUnchanged;
    std::string edited = WithReader(bytes_, encoding_, end_,
                                    [&](const auto& reader) { return Spliced(reader, bytes_, planned_->splices); });
    planned_.reset();
    end_ = end_ + edited.size() - bytes_.size();
    bytes_.swap(edited);
    return SetResult::kChanged;
}

IniDocument::SetResult IniDocument::Set(const std::string& section, const std::string& key, const std::string& value) {
    if (!Accepts(section, key, value)) return SetResult::kRefused;
    const std::string sectionName = Trimmed(section);
    const std::string keyName = Trimmed(key);
    const std::string text = EncodeValue(value);

    // The edit is made in one new copy of the text: the part before, the
    // insertion, the part after.
    std::size_t cut = end_;
    std::size_t resume = end_;
    std::string insert;
    const bool unchanged = WithReader(bytes_, encoding_, end_, [&](const auto& reader) {
        using Spans = typename std::decay_t<decltype(reader)>::KeySpan;
        auto found = reader.FindSection(reader.NameFor(sectionName));
        Spans line;
        if (found.found) {
            const Name name = reader.NameFor(keyName);
            reader.FindKeys(found, &name, 1, &line);
        }
        if (line.found) {
            const std::string units = reader.FromText(text);
            if (line.hasEquals && bytes_.compare(line.valueBegin, line.valueEnd - line.valueBegin, units) == 0)
                return true;
            // Only the value's units change; the key's spelling, blanks and
            // the line ending stay.
            cut = line.valueBegin;
            resume = line.valueEnd;
            insert = reader.FromText(line.hasEquals ? text : "=" + text);
        } else if (found.found) {
            bool eolFirst = false;
            cut = resume = reader.NewKeyPosition(found, eolFirst);
            const std::string eol = reader.LineEnding();
            insert = reader.FromText((eolFirst ? eol : std::string()) + keyName + "=" + text + eol);
        } else {
            const std::string eol = reader.LineEnding();
            insert = reader.FromText((reader.EndsInLineEnd() ? std::string() : eol) + "[" + sectionName + "]" + eol +
                                     keyName + "=" + text + eol);
        }
        return false;
    });
    if (unchanged) return SetResult::kUnchanged;
    planned_.reset();
    std::string edited;
    edited.reserve(cut + insert.size() + (bytes_.size() - resume));
    edited.append(bytes_, 0, cut).append(insert).append(bytes_, resume, std::string::npos);
    end_ = end_ - (resume - cut) + insert.size();
    bytes_.swap(edited);
    return SetResult::kChanged;
}
