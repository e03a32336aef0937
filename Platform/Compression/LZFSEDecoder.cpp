/*
 * Turns a stream of compressed blocks into bytes in two passes over the same input. The first pass
 * walks the block headers and adds up the declared sizes to plan the output; the second decodes
 * each block at a running output position that the block decoders share. A match may reach back
 * into the output of earlier blocks, since distances are checked against the whole output so far
 * and not against the block. Each block must fill exactly the size it declares before the next one
 * starts. A fault unwinds as an LZFSEDecodingError to LZFSEDecoder::decode, which puts it in the
 * result with no bytes.
 */
#include "Platform/Compression/LZFSEDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
namespace {

static_assert(std::endian::native == std::endian::little, "the loads below read little-endian fields directly");

using Reason = LZFSEDecodingError::Reason;

// Magics are compared as little-endian loads, so the first character sits in the lowest byte: 0x62
// is the 'b' of all five.
constexpr uint32_t kEndOfStreamMagic = 0x24787662;  // "bvx$"
constexpr uint32_t kRawMagic = 0x2D787662;          // "bvx-"
constexpr uint32_t kLZVNMagic = 0x6E787662;         // "bvxn"
constexpr uint32_t kFSEv1Magic = 0x31787662;        // "bvx1"
constexpr uint32_t kFSEv2Magic = 0x32787662;        // "bvx2"

constexpr std::size_t kRawHeaderSize = 8;
constexpr std::size_t kLZVNHeaderSize = 12;
// The fields take 50 bytes and the 360 frequencies (20 + 20 + 64 + 256) two bytes each, which
// makes 770; the last two bytes are not read.
constexpr std::size_t kFSEv1HeaderSize = 772;
// The 4-byte magic, the 4-byte output size and three packed 64-bit words. The variable-length
// frequency section follows.
constexpr std::size_t kFSEv2FixedHeaderSize = 32;

// Also the size of the literal buffer in FSEBlockDecoder, so checkFSEHeader must enforce it before
// any literal is decoded.
constexpr uint32_t kMaxLiterals = 40000;
constexpr uint32_t kMaxMatches = 10000;
// The largest value of the last entry in kMCodes: base 312 plus 11 extra bits, 312 + 2047 = 2359.
// Change the two together, or layoutOf rejects blocks that are valid.
constexpr uint32_t kMaxMatchLength = 2359;
// The most an LZVN payload byte can stand for: a 2-byte large match of 271 bytes.
constexpr uint64_t kMaxLZVNExpansion = 136;

// The copies below move 16 bytes at a time and may write up to 15 bytes past the end of what they
// copy; the output and the literal buffer keep this much room behind their end.
constexpr std::size_t kSlack = 32;

// State counts must be powers of two: buildTable takes their logarithm from the bit width.
constexpr unsigned kLiteralSymbols = 256, kLiteralStates = 1024;
constexpr unsigned kLSymbols = 20, kLStates = 64;
constexpr unsigned kMSymbols = 20, kMStates = 64;
constexpr unsigned kDSymbols = 64, kDStates = 256;

// The loads go through memcpy because header fields and payload words can sit at any alignment in
// the input.
uint16_t load16(const uint8_t* p) {
  uint16_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
uint32_t load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
uint64_t load64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Unwinds to LZFSEDecoder::decode, which turns the error into its result.
[[noreturn]] void fail(Reason reason, std::size_t blockOffset, const std::string& cause) {
  throw LZFSEDecodingError(reason, blockOffset, cause);
}

// Gives the magic as four quoted characters, such as 'bvx-', or as eight hex digits as soon as one
// byte is a space, a control character or outside ASCII, so that the error text stays printable.
std::string describeMagic(uint32_t magic) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((magic >> (8 * i)) & 0xFF);
    if (c < 0x21 || c > 0x7E) {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string hex = "0x";
      for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(magic >> shift) & 0xF];
      return hex;
    }
    text += c;
  }
  return "'" + text + "'";
}

// ---- Stream layout --------------------------------------------------------------------------------

struct BlockLayout {
  uint32_t magic = 0;
  std::size_t headerSize = 0;
  std::size_t payloadSize = 0;
  std::size_t declaredOutput = 0;  // the bytes the block says it produces
};

// The extent of the block at `at`, from its fixed header fields alone. Fails when the block is cut
// off, is of no known kind or declares more output than its contents can produce.
BlockLayout layoutOf(std::string_view input, std::size_t at) {
  // Needs at <= input.size(), or the subtraction wraps. Both callers advance only by extents this
  // function has already checked against the input.
  const std::size_t left = input.size() - at;
  if (left < 4) {
    fail(Reason::truncated, at,
         at == 0 && left == 0 ? "the data is empty" : "the data ends before the end of the stream");
  }
  const uint8_t* block = reinterpret_cast<const uint8_t*>(input.data()) + at;
  BlockLayout layout;
  layout.magic = load32(block);
  uint64_t headerSize = 0, payloadSize = 0, declared = 0, mostPossible = 0;
  switch (layout.magic) {
    case kEndOfStreamMagic:
      // What follows the end of the stream is not part of it and is ignored, as other decoders do.
      layout.headerSize = 4;
      return layout;
    case kRawMagic:
      headerSize = kRawHeaderSize;
      // Leaving the switch here keeps headerSize larger than what is left, so the shared check
      // below reports the block as truncated before any field is read.
      if (left < headerSize) break;
      declared = payloadSize = load32(block + 4);
      mostPossible = declared;
      break;
    case kLZVNMagic:
      headerSize = kLZVNHeaderSize;
      if (left < headerSize) break;
      declared = load32(block + 4);
      payloadSize = load32(block + 8);
      // Computed in 64 bits: a 32-bit payload size times 136 cannot overflow there. A payload of
      // 10 bytes may declare at most 1360 bytes of output.
      mostPossible = payloadSize * kMaxLZVNExpansion;
      break;
    case kFSEv1Magic:
      headerSize = kFSEv1HeaderSize;
      if (left < headerSize) break;
      declared = load32(block + 4);
      // The first operand is widened so that two 32-bit sizes cannot wrap to a small sum and slip
      // past the extent check.
      payloadSize = uint64_t{load32(block + 20)} + load32(block + 24);
      // Upper bound for the block: each literal gives one byte and each match at most
      // kMaxMatchLength. With 4 literals and 2 matches that is 4 + 4718 = 4722 bytes.
      mostPossible = uint64_t{load32(block + 12)} + uint64_t{load32(block + 16)} * kMaxMatchLength;
      break;
    case kFSEv2Magic: {
      headerSize = kFSEv2FixedHeaderSize;
      if (left < headerSize) break;
      // The three packed words, read in full by readFSEv2Header. Here only the header size, the
      // two payload sizes and the two counts are taken out.
      const uint64_t a = load64(block + 8), b = load64(block + 16), c = load64(block + 24);
      headerSize = c & 0xFFFFFFFF;
      // readFSEv2Header subtracts the fixed 32 bytes from this size to get the length of the
      // frequency section; a smaller value would wrap to a huge length.
      if (headerSize < kFSEv2FixedHeaderSize) {
        fail(Reason::invalidHeader, at, "the header size " + std::to_string(headerSize) + " is below 32 bytes");
      }
      declared = load32(block + 4);
      payloadSize = ((a >> 20) & 0xFFFFF) + ((b >> 40) & 0xFFFFF);
      mostPossible = (a & 0xFFFFF) + ((a >> 40) & 0xFFFFF) * kMaxMatchLength;
      break;
    }
    default:
      fail(Reason::unknownBlock, at, "the block kind " + describeMagic(layout.magic) + " is unknown");
  }
  // The order of the two tests matters: left - headerSize is evaluated only once left is known to
  // be at least headerSize, so it cannot wrap.
  if (left < headerSize || left - headerSize < payloadSize) fail(Reason::truncated, at, "the data ends inside a block");
  // Stops a tiny block from claiming a huge output before the planned size is built on that claim.
  if (declared > mostPossible) {
    fail(Reason::sizeMismatch, at,
         "the block declares " + std::to_string(declared) + " bytes, more than its contents can produce");
  }
  layout.headerSize = static_cast<std::size_t>(headerSize);
  layout.payloadSize = static_cast<std::size_t>(payloadSize);
  layout.declaredOutput = static_cast<std::size_t>(declared);
  return layout;
}

// The output to allocate: what the blocks declare, up to the first block that is malformed or would
// pass the limit. Decoding meets that block again and reports it after any earlier block's fault.
std::size_t plannedOutputSize(std::string_view input, std::size_t outputLimit) {
  std::size_t planned = 0;
  std::size_t at = 0;
  try {
    for (;;) {
      const BlockLayout layout = layoutOf(input, at);
      // planned never passes outputLimit, so the subtraction cannot wrap, and comparing against
      // the remainder avoids an overflowing sum.
      if (layout.magic == kEndOfStreamMagic || layout.declaredOutput > outputLimit - planned) break;
      planned += layout.declaredOutput;
      // Moves forward by at least the header size, so blocks that declare no output still bring
      // the loop to an end.
      at += layout.headerSize + layout.payloadSize;
    }
  } catch (const LZFSEDecodingError&) {
    // Reported by the decoding pass when it reaches this block.
  }
  return planned;
}

// ---- Output ----------------------------------------------------------------------------------------

// The decoded bytes, grown as the blocks produce them and never past the planned size: a stream whose
// headers only claim a large output costs no more memory than what it really produces.
class OutputBuffer {
 public:
  // Starts at a few times the input, which real streams seldom outgrow.
  OutputBuffer(std::string& bytes, std::size_t planned, std::size_t inputSize) : bytes_(bytes), planned_(planned) {
    // An input of 10,000 bytes starts at 80,000 and one of 1,000 bytes at 65,536, in both cases
    // cut to the planned size if that is smaller.
    const std::size_t guess =
        inputSize > kInitialBytes / kInitialExpansion ? inputSize * kInitialExpansion : kInitialBytes;
    bytes_.resize(std::min(planned_, guess) + kSlack);
  }

  uint8_t* data() { return reinterpret_cast<uint8_t*>(bytes_.data()); }
  // The bytes that can be written before the buffer grows (the slack behind them not counted).
  std::size_t usable() const { return bytes_.size() - kSlack; }
  // The start of the buffer, which then holds at least `end` bytes and the slack; end <= the planned size.
  uint8_t* room(std::size_t end) {
    // Growing may move the string's storage, so pointers from earlier calls to data() or room()
    // are stale afterwards and must be fetched again.
    if (end > usable()) {
      // Doubles, but stops at the planned size. With 65,536 usable and 200,000 planned, the first
      // growth gives 131,072 and the next gives 200,000. Testing against half the plan also keeps
      // the doubling from overflowing.
      const std::size_t doubled = usable() > planned_ / 2 ? planned_ : usable() * 2;
      bytes_.resize(std::max(end, doubled) + kSlack);
    }
    return data();
  }
  // Cuts off the slack and any room not used, so the string ends at the last decoded byte.
  void finish(std::size_t size) { bytes_.resize(size); }

 private:
  static constexpr std::size_t kInitialBytes = 64 * 1024;
  static constexpr std::size_t kInitialExpansion = 8;
  // The caller's string, written in place; it has to outlive this buffer.
  std::string& bytes_;
  std::size_t planned_;
};

// ---- Copies ----------------------------------------------------------------------------------------

// Copies length bytes from distance bytes back, byte for byte in effect (the source may overlap the
// bytes being written). Writes up to 15 bytes past dst + length.
inline void copyMatch(uint8_t* dst, std::size_t distance, std::size_t length) {
  // The distance must be at least 1 and must not reach before the buffer: the short-pattern branch
  // divides by it. Both block decoders check this before they call.
  const uint8_t* src = dst - distance;
  if (distance >= 16) {
    // With the source at least 16 bytes back, each chunk reads only bytes that are already final,
    // even when the whole match overlaps itself.
    for (std::size_t i = 0; i < length; i += 16) std::memcpy(dst + i, src + i, 16);
  } else if (distance >= 8) {
    for (std::size_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
  } else {
    // A short repeating pattern: lay down its first 8 bytes one by one, then copy 8-byte chunks from
    // the smallest multiple of its period that is at least 8 bytes back.
    const std::size_t head = length < 8 ? length : 8;
    for (std::size_t i = 0; i < head; ++i) dst[i] = src[i];
    // The period is a multiple of the distance, so it lands on the same byte of the pattern, and
    // it is at least 8, so a chunk does not overlap its source. For distance 3 it is 3 * (10 / 3)
    // = 9. It is at most distance + 7, so the first chunk at offset 8 reads from no earlier than
    // the match source.
    const std::size_t period = distance * ((8 + distance - 1) / distance);
    for (std::size_t i = 8; i < length; i += 8) std::memcpy(dst + i, dst + i - period, 8);
  }
}

// Copies length bytes between separate buffers 16 at a time; reads and writes up to 15 bytes past.
inline void copyWide(uint8_t* dst, const uint8_t* src, std::size_t length) {
  // Both buffers need room behind the copied range, which is what kSlack provides in the output
  // and in the literal buffer.
  for (std::size_t i = 0; i < length; i += 16) std::memcpy(dst + i, src + i, 16);
}

// ---- LZVN ------------------------------------------------------------------------------------------

enum class LZVNOp : uint8_t {
  // The four distance kinds carry up to three literals and then a match. The match kinds carry no
  // literals and reuse the last distance, and the literal kinds carry no match.
  smallDistance,
  mediumDistance,
  largeDistance,
  previousDistance,
  smallMatch,
  largeMatch,
  smallLiteral,
  largeLiteral,
  nop,
  endOfStream,
  undefined,
};

// The order of the tests decides the result. Single opcodes and whole ranges come first, because
// many of them also fit the low-bit tests at the end: 0x06 and 0x0E end in binary 110 and would
// otherwise pass for previousDistance.
constexpr LZVNOp classifyLZVN(unsigned op) {
  if (op == 0x06) return LZVNOp::endOfStream;
  if (op == 0x0E || op == 0x16) return LZVNOp::nop;
  if (op == 0x1E || op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E) return LZVNOp::undefined;
  if ((op >= 0x70 && op <= 0x7F) || (op >= 0xD0 && op <= 0xDF)) return LZVNOp::undefined;
  if (op >= 0xA0 && op <= 0xBF) return LZVNOp::mediumDistance;
  if (op == 0xE0) return LZVNOp::largeLiteral;
  if (op >= 0xE1 && op <= 0xEF) return LZVNOp::smallLiteral;
  if (op == 0xF0) return LZVNOp::largeMatch;
  if (op >= 0xF1) return LZVNOp::smallMatch;
  if ((op & 7) == 7) return LZVNOp::largeDistance;
  if ((op & 7) == 6) return LZVNOp::previousDistance;
  return LZVNOp::smallDistance;
}

// Evaluated at compile time, so decoding an opcode costs one table lookup and not the chain of
// tests above.
constexpr std::array<LZVNOp, 256> kLZVNOps = [] {
  std::array<LZVNOp, 256> ops{};
  for (unsigned op = 0; op < 256; ++op) ops[op] = classifyLZVN(op);
  return ops;
}();

// Decodes one LZVN payload into the output's [position, blockEnd); fails unless the end-of-stream
// instruction ends the payload exactly and the block filled its declared size.
void decodeLZVN(const uint8_t* payload, std::size_t payloadSize, OutputBuffer& output, std::size_t& position,
                std::size_t blockEnd, std::size_t blockOffset) {
  const uint8_t* p = payload;
  const uint8_t* const end = payload + payloadSize;
  // Starts at zero for each payload, so a match that reuses a distance before any was given fails
  // the distance check below.
  std::size_t previousDistance = 0;
  for (;;) {
    if (p == end)
      fail(Reason::invalidPayload, blockOffset, "the LZVN instructions end without an end-of-stream instruction");
    const uint8_t op = *p;
    const std::size_t available = static_cast<std::size_t>(end - p);
    // Defaults for a one-byte instruction without literals or match. The distance defaults to the
    // last one, so instructions that give none hand it on unchanged.
    std::size_t opcodeSize = 1, literals = 0, match = 0, distance = previousDistance;
    switch (kLZVNOps[op]) {
      case LZVNOp::smallDistance:
        opcodeSize = 2;
        // Leaving the switch early, here and in the cases below, leads to the length check after
        // it, which fails because opcodeSize alone exceeds what is left.
        if (available < opcodeSize) break;
        literals = op >> 6;
        match = ((op >> 3) & 7) + 3;
        // The opcode holds the top three bits of an 11-bit distance. Opcode 0x51 followed by 0x20
        // means 1 literal, a match of 2 + 3 = 5 and a distance of 256 + 32 = 288.
        distance = (std::size_t{op & 7u} << 8) | p[1];
        break;
      case LZVNOp::mediumDistance: {
        opcodeSize = 3;
        if (available < opcodeSize) break;
        // The two low bits of the word extend the match length and the other 14 are the distance.
        // Opcode 0xB5 with the word 0x0642 gives 2 literals, a match of (20 | 2) + 3 = 25 and a
        // distance of 400.
        const unsigned word = load16(p + 1);
        literals = (op >> 3) & 3;
        match = (((op & 7u) << 2) | (word & 3)) + 3;
        distance = word >> 2;
        break;
      }
      case LZVNOp::largeDistance:
        opcodeSize = 3;
        if (available < opcodeSize) break;
        literals = op >> 6;
        match = ((op >> 3) & 7) + 3;
        distance = load16(p + 1);
        break;
      case LZVNOp::previousDistance:
        literals = op >> 6;
        match = ((op >> 3) & 7) + 3;
        break;
      case LZVNOp::smallMatch:
        match = op & 15;
        break;
      case LZVNOp::largeMatch:
        opcodeSize = 2;
        if (available < opcodeSize) break;
        // Lengths up to 15 fit in the one-byte form, so this one starts at 16 and reaches 271. The
        // large literal form counts the same way.
        match = std::size_t{p[1]} + 16;
        break;
      case LZVNOp::smallLiteral:
        literals = op & 15;
        break;
      case LZVNOp::largeLiteral:
        opcodeSize = 2;
        if (available < opcodeSize) break;
        literals = std::size_t{p[1]} + 16;
        break;
      case LZVNOp::nop:
        break;
      case LZVNOp::endOfStream:
        // The instruction is 8 bytes long and only its first byte is examined. It must be the last
        // thing in the payload.
        opcodeSize = 8;
        if (available < opcodeSize) break;
        if (available != 8) {
          fail(Reason::invalidPayload, blockOffset,
               "the LZVN end-of-stream instruction comes " + std::to_string(available - 8) +
                   " bytes before the payload ends");
        }
        if (position != blockEnd) {
          fail(Reason::sizeMismatch, blockOffset, "the LZVN block produces fewer bytes than it declares");
        }
        return;
      case LZVNOp::undefined:
        fail(Reason::invalidPayload, blockOffset,
             "undefined LZVN instruction at payload byte " + std::to_string(p - payload));
    }
    // Covers the literals as well as the opcode, since they follow it directly in the payload; the
    // copy below relies on this.
    if (available < opcodeSize + literals) {
      fail(Reason::invalidPayload, blockOffset, "an LZVN instruction runs past the end of its payload");
    }
    // Tested before anything is written. position never passes blockEnd, so the subtraction cannot
    // wrap.
    if (literals + match > blockEnd - position) {
      fail(Reason::sizeMismatch, blockOffset, "the LZVN block produces more bytes than it declares");
    }
    uint8_t* const out = output.room(position + literals + match);
    // An exact copy and not copyWide, because the literals lie in the input, where a 16-byte chunk
    // could read past the end.
    std::memcpy(out + position, p + opcodeSize, literals);
    position += literals;
    p += opcodeSize + literals;
    if (match > 0) {
      // Checked after the literals have been added to position, so a match may refer to the
      // literals of its own instruction.
      if (distance == 0 || distance > position) {
        fail(Reason::invalidDistance, blockOffset,
             "the match distance " + std::to_string(distance) + " reaches before the start of the output");
      }
      copyMatch(out + position, distance, match);
      position += match;
    }
    previousDistance = distance;
  }
}

// ---- FSE -------------------------------------------------------------------------------------------

// A bit stream read from its end towards its start: each read takes the highest unread bits. The
// accumulator holds `count` unread bits at its low end. Once the bytes run out it is fed zero bits,
// counted in `phantom`; the caller checks overran() once at the end instead of at every read.
class BackwardBits {
 public:
  // False when the padding bits above the stream's first bit are not zero.
  bool open(const uint8_t* data, std::size_t size, int bitsField) {
    // Called once per object, before any read. bitsField must be between -7 and 0, which
    // checkFSEHeader ensures; its negative is the number of unused top bits in the last byte.
    data_ = data;
    unread_ = size;
    // An empty stream can have no padding. Reads after this get zero bits only and show up in
    // overran().
    if (size == 0) return bitsField == 0;
    refill();
    const unsigned padding = static_cast<unsigned>(-bitsField);
    // After the refill the last byte of the stream is at the top of the unread bits. With a field
    // of -3, its three highest bits must be zero and are then dropped from the count.
    if (padding > 0 && (accumulator_ >> (count_ - padding)) != 0) return false;
    count_ -= padding;
    return true;
  }

  // Afterwards at least 56 bits are ready.
  void refill() {
    if (count_ > 55) return;
    if (unread_ >= 8) {
      // Takes as many whole bytes as keep the count at 63 or below: 7 bytes when empty, 6 when 10
      // bits are left, giving 58. take is therefore 1 to 7 here, and neither shift reaches the
      // undefined width of 64.
      const unsigned take = (63 - count_) >> 3;
      // Loads the last 8 unread bytes but uses only the highest of them; the rest stay unread and
      // are loaded again by a later refill.
      const uint64_t word = load64(data_ + unread_ - 8);
      unread_ -= take;
      accumulator_ = (accumulator_ << (8 * take)) | (word >> (64 - 8 * take));
      count_ += 8 * take;
      return;
    }
    // Fewer than 8 bytes are left, so a full load could start before the stream. Bytes are taken
    // one at a time, and zero bytes stand in once they run out.
    while (count_ <= 55) {
      uint64_t byte = 0;
      if (unread_ > 0) {
        byte = data_[--unread_];
      } else {
        phantom_ += 8;
      }
      accumulator_ = (accumulator_ << 8) | byte;
      count_ += 8;
    }
  }

  // bits <= count_, which refill() ensures for up to 56 bits.
  uint64_t read(unsigned bits) {
    count_ -= bits;
    // Bits above count_ are leftovers of earlier reads, which the mask removes. Reading 0 bits
    // gives 0, which states that need no input rely on.
    return (accumulator_ >> count_) & ((uint64_t{1} << bits) - 1);
  }

  // True when more bits were read than the stream holds.
  bool overran() const { return count_ < phantom_; }

 private:
  const uint8_t* data_ = nullptr;
  std::size_t unread_ = 0;
  uint64_t accumulator_ = 0;
  unsigned count_ = 0;
  uint64_t phantom_ = 0;
};

struct LiteralEntry {
  // The entry for a state names the symbol it stands for and leads to the next state, which is
  // base plus the next `bits` bits of the stream.
  uint8_t bits;
  uint8_t symbol;
  uint16_t base;
};

struct ValueEntry {
  uint8_t totalBits;  // state bits + extra bits
  uint8_t extraBits;
  uint16_t base;
  uint32_t valueBase;
};

// Hands out the states in runs, in increasing symbol order. A state no symbol owns (when the
// frequencies sum to less than the state count) keeps itself and reads nothing, so a decoder that
// enters one stays there and is caught by one check of its final state.
template <typename Entry, typename Fill>
unsigned buildTable(Entry* table, const uint16_t* frequencies, unsigned symbols, unsigned states, Fill fill) {
  // The frequencies must not sum to more than the state count, or the loop writes past the table;
  // checkFSEHeader runs first for this reason.
  const unsigned log2States = static_cast<unsigned>(std::bit_width(states) - 1);
  unsigned state = 0;
  for (unsigned symbol = 0; symbol < symbols; ++symbol) {
    const unsigned frequency = frequencies[symbol];
    if (frequency == 0) continue;
    // A symbol's next-state ranges together cover every state once. With 64 states and frequency
    // 3, k is 5 and t is 1: the first state reads 5 bits from base 32 (32 to 63), the other two
    // read 4 bits from bases 0 and 16 (0 to 15 and 16 to 31).
    const unsigned k = log2States - static_cast<unsigned>(std::bit_width(frequency) - 1);
    const unsigned t = ((2 * states) >> k) - frequency;
    for (unsigned j = 0; j < frequency; ++j, ++state) {
      if (j < t) {
        fill(table[state], symbol, k, ((frequency + j) << k) - states);
      } else {
        fill(table[state], symbol, k - 1, (j - t) << (k - 1));
      }
    }
  }
  // States from here up have no symbol. The callers compare their final states with this count.
  const unsigned owned = state;
  for (; state < states; ++state) {
    table[state] = Entry{};
    table[state].base = static_cast<uint16_t>(state);
  }
  return owned;
}

struct ValueCode {
  uint8_t extraBits;
  uint32_t valueBase;
};

// Each range starts where the one before ends: symbols 0 to 15 stand for themselves, then 16 to
// 19, 20 to 27, 28 to 59 and 60 to 315.
constexpr std::array<ValueCode, kLSymbols> kLCodes = [] {
  std::array<ValueCode, kLSymbols> codes{};
  for (unsigned s = 0; s < 16; ++s) codes[s] = {0, s};
  codes[16] = {2, 16};
  codes[17] = {3, 20};
  codes[18] = {5, 28};
  codes[19] = {8, 60};
  return codes;
}();

// The same scheme with wider ranges: 16 to 23, 24 to 55, 56 to 311 and 312 to 2359.
constexpr std::array<ValueCode, kMSymbols> kMCodes = [] {
  std::array<ValueCode, kMSymbols> codes{};
  for (unsigned s = 0; s < 16; ++s) codes[s] = {0, s};
  codes[16] = {3, 16};
  codes[17] = {5, 24};
  codes[18] = {8, 56};
  codes[19] = {11, 312};
  return codes;
}();

constexpr std::array<ValueCode, kDSymbols> kDCodes = [] {
  std::array<ValueCode, kDSymbols> codes{};
  for (unsigned s = 0; s < kDSymbols; ++s) {
    // Four symbols share each number of extra bits. Symbols 0 to 3 are the values 0 to 3, symbol 4
    // covers 4 to 5 and symbol 5 covers 6 to 7; the last symbol has 15 extra bits and reaches
    // 262,139. The value 0 asks for the last distance again.
    const unsigned g = s / 4, r = s % 4;
    codes[s] = {static_cast<uint8_t>(g), (1u << (g + 2)) - 4 + r * (1u << g)};
  }
  return codes;
}();

// Folds the value code into the state table, so that one lookup and one read give both the next
// state and the value.
template <std::size_t N>
unsigned buildValueTable(ValueEntry* table, const uint16_t* frequencies, const std::array<ValueCode, N>& codes,
                         unsigned states) {
  return buildTable(table, frequencies, static_cast<unsigned>(N), states,
                    [&](ValueEntry& entry, unsigned symbol, unsigned bits, unsigned base) {
                      entry.totalBits = static_cast<uint8_t>(bits + codes[symbol].extraBits);
                      entry.extraBits = codes[symbol].extraBits;
                      entry.base = static_cast<uint16_t>(base);
                      entry.valueBase = codes[symbol].valueBase;
                    });
}

inline uint32_t decodeValue(const ValueEntry* table, unsigned& state, BackwardBits& bits) {
  const ValueEntry entry = table[state];
  // State bits and extra bits are adjacent in the stream, state bits first and so highest. Of a
  // 7-bit field with 2 extra bits, the upper 5 move the state and the lower 2 are added to
  // valueBase.
  const uint64_t field = bits.read(entry.totalBits);
  state = entry.base + static_cast<unsigned>(field >> entry.extraBits);
  return entry.valueBase + static_cast<uint32_t>(field & ((uint64_t{1} << entry.extraBits) - 1));
}

struct FSEHeader {
  // Both header forms are unpacked into this one layout, so the checks and the decoding after them
  // do not depend on which form the block had. Values are unchecked until checkFSEHeader has run.
  uint32_t literalCount = 0;
  uint32_t matchCount = 0;
  uint32_t literalPayloadSize = 0;
  uint32_t lmdPayloadSize = 0;
  int32_t literalBits = 0;
  int32_t lmdBits = 0;
  std::array<uint32_t, 4> literalStates{};
  uint32_t lState = 0, mState = 0, dState = 0;
  std::size_t headerSize = 0;
  std::array<uint16_t, kLSymbols> lFrequencies{};
  std::array<uint16_t, kMSymbols> mFrequencies{};
  std::array<uint16_t, kDSymbols> dFrequencies{};
  std::array<uint16_t, kLiteralSymbols> literalFrequencies{};
};

// Reads at fixed offsets without length checks; layoutOf has already made sure that all 772 bytes
// are there.
FSEHeader readFSEv1Header(const uint8_t* block) {
  FSEHeader header;
  header.literalCount = load32(block + 12);
  header.matchCount = load32(block + 16);
  header.literalPayloadSize = load32(block + 20);
  header.lmdPayloadSize = load32(block + 24);
  header.literalBits = static_cast<int32_t>(load32(block + 28));
  for (std::size_t i = 0; i < 4; ++i) header.literalStates[i] = load16(block + 32 + 2 * i);
  header.lmdBits = static_cast<int32_t>(load32(block + 40));
  header.lState = load16(block + 44);
  header.mState = load16(block + 46);
  header.dState = load16(block + 48);
  header.headerSize = kFSEv1HeaderSize;
  // The tables follow one another in the order L, M, D, literals, at offsets 50, 90, 130 and 258,
  // so the pointer simply runs on from one loop to the next.
  const uint8_t* frequencies = block + 50;
  for (auto* table : {header.lFrequencies.data(), header.mFrequencies.data()}) {
    for (std::size_t i = 0; i < kLSymbols; ++i, frequencies += 2) table[i] = load16(frequencies);
  }
  for (auto& frequency : header.dFrequencies) frequency = load16(frequencies), frequencies += 2;
  for (auto& frequency : header.literalFrequencies) frequency = load16(frequencies), frequencies += 2;
  return header;
}

// Reads the packed frequency code words of a bvx2 header, least significant bit first.
void readPackedFrequencies(FSEHeader& header, const uint8_t* section, std::size_t sectionSize,
                           std::size_t blockOffset) {
  if (sectionSize == 0) return;  // no frequency bytes: every frequency is 0
  uint64_t accumulator = 0;
  unsigned count = 0;
  std::size_t next = 0;
  auto readValue = [&]() -> uint16_t {
    // Loads whole bytes while 8 more bits fit in 64, so at least 14 bits, the longest code, are
    // ready unless the section has ended.
    while (count <= 56 && next < sectionSize) {
      accumulator |= uint64_t{section[next++]} << count;
      count += 8;
    }
    const unsigned w = static_cast<unsigned>(accumulator & 0x3FFF);
    unsigned length;
    unsigned value;
    // The low bits tell how long the code is, and longer codes carry larger values: 0 and 1 in 2
    // bits, 2 and 3 in 3, 4 to 7 in 5, 8 to 23 in 8, and 24 to 1047 in 14. The low bits 11011 take
    // 5 bits and give 4 + 3 = 7.
    if ((w & 1) == 0) {
      length = 2, value = (w >> 1) & 1;
    } else if ((w & 7) == 1) {
      length = 3, value = 2;
    } else if ((w & 7) == 5) {
      length = 3, value = 3;
    } else if ((w & 7) == 3) {
      length = 5, value = 4 + ((w >> 3) & 3);
    } else if ((w & 15) == 7) {
      length = 8, value = 8 + ((w >> 4) & 15);
    } else {
      length = 14, value = 24 + ((w >> 4) & 0x3FF);
    }
    // Past the end of the section the missing bits look like zeros, so a code is accepted only if
    // all its bits were really loaded.
    if (length > count) fail(Reason::invalidHeader, blockOffset, "the frequency tables run past the header");
    accumulator >>= length;
    count -= length;
    return static_cast<uint16_t>(value);
  };
  for (auto& frequency : header.lFrequencies) frequency = readValue();
  for (auto& frequency : header.mFrequencies) frequency = readValue();
  for (auto& frequency : header.dFrequencies) frequency = readValue();
  for (auto& frequency : header.literalFrequencies) frequency = readValue();
  // Up to 7 spare bits are normal, as the section ends on a whole byte. A full byte or more means
  // that the header size does not fit the tables.
  const uint64_t leftOver = count + 8 * uint64_t{sectionSize - next};
  if (leftOver >= 8) {
    fail(Reason::invalidHeader, blockOffset,
         "the frequency tables end " + std::to_string(leftOver) + " bits before the header does");
  }
}

FSEHeader readFSEv2Header(const uint8_t* block, std::size_t blockOffset) {
  FSEHeader header;
  const uint64_t a = load64(block + 8), b = load64(block + 16), c = load64(block + 24);
  header.literalCount = static_cast<uint32_t>(a & 0xFFFFF);
  header.literalPayloadSize = static_cast<uint32_t>((a >> 20) & 0xFFFFF);
  header.matchCount = static_cast<uint32_t>((a >> 40) & 0xFFFFF);
  // Stored in three bits with an offset of 7, so that a stored 7 means no padding and a stored 0
  // means 7 padding bits, the same -7 to 0 range as in a bvx1 header.
  header.literalBits = static_cast<int32_t>((a >> 60) & 7) - 7;
  for (std::size_t i = 0; i < 4; ++i) header.literalStates[i] = static_cast<uint32_t>((b >> (10 * i)) & 0x3FF);
  header.lmdPayloadSize = static_cast<uint32_t>((b >> 40) & 0xFFFFF);
  header.lmdBits = static_cast<int32_t>((b >> 60) & 7) - 7;
  header.headerSize = static_cast<std::size_t>(c & 0xFFFFFFFF);
  header.lState = static_cast<uint32_t>((c >> 32) & 0x3FF);
  header.mState = static_cast<uint32_t>((c >> 42) & 0x3FF);
  header.dState = static_cast<uint32_t>((c >> 52) & 0x3FF);
  // layoutOf has checked that the header size is at least 32 and lies inside the input, so the
  // section length cannot wrap or run past the data.
  readPackedFrequencies(header, block + kFSEv2FixedHeaderSize, header.headerSize - kFSEv2FixedHeaderSize, blockOffset);
  return header;
}

template <std::size_t N>
unsigned sum(const std::array<uint16_t, N>& frequencies) {
  // Adds in a wider type than the entries: 256 values of 16 bits could overflow a uint16_t and
  // pass the check with a small total.
  unsigned total = 0;
  for (const uint16_t frequency : frequencies) total += frequency;
  return total;
}

// The decoding loops use these values as indices, shift counts and buffer lengths without testing
// them again, so this has to run between reading a header and using it.
void checkFSEHeader(const FSEHeader& header, std::size_t blockOffset) {
  auto invalid = [&](const std::string& cause) { fail(Reason::invalidHeader, blockOffset, cause); };
  if (header.literalCount > kMaxLiterals)
    invalid("the block holds " + std::to_string(header.literalCount) + " literals");
  // Literals come from four interleaved states that write four bytes per round; another count
  // would make the last round write more than the block holds.
  if (header.literalCount % 4 != 0) invalid("the literal count is not a multiple of 4");
  if (header.matchCount > kMaxMatches) invalid("the block holds " + std::to_string(header.matchCount) + " matches");
  for (const uint32_t state : header.literalStates) {
    if (state >= kLiteralStates) invalid("a literal state is out of range");
  }
  // These fields are wider than their tables: 10 bits in a bvx2 header and 16 in a bvx1 header,
  // for 64 or 256 states.
  if (header.lState >= kLStates || header.mState >= kMStates || header.dState >= kDStates) {
    invalid("a match state is out of range");
  }
  if (header.literalBits < -7 || header.literalBits > 0 || header.lmdBits < -7 || header.lmdBits > 0) {
    invalid("a bit count field is out of range");
  }
  if (sum(header.literalFrequencies) > kLiteralStates || sum(header.lFrequencies) > kLStates ||
      sum(header.mFrequencies) > kMStates || sum(header.dFrequencies) > kDStates) {
    invalid("a frequency table sums to more than its state count");
  }
}

// Holds the tables and the literal buffer so that they are allocated once and refilled for each
// block. Nothing else carries over between blocks. decodeLiterals must come before decodeTriples,
// which consumes the literals it leaves in literals_.
class FSEBlockDecoder {
 public:
  // Decodes one bvx1 or bvx2 block (its whole extent is in the input) into the output's
  // [position, blockEnd).
  void decode(const uint8_t* block, uint32_t magic, std::size_t blockOffset, OutputBuffer& output,
              std::size_t& position, std::size_t blockEnd) {
    const FSEHeader header = magic == kFSEv1Magic ? readFSEv1Header(block) : readFSEv2Header(block, blockOffset);
    checkFSEHeader(header, blockOffset);
    const uint8_t* literalPayload = block + header.headerSize;
    decodeLiterals(header, literalPayload, blockOffset);
    decodeTriples(header, literalPayload + header.literalPayloadSize, blockOffset, output, position, blockEnd);
  }

 private:
  void decodeLiterals(const FSEHeader& header, const uint8_t* payload, std::size_t blockOffset) {
    const unsigned owned =
        buildTable(literalTable_.data(), header.literalFrequencies.data(), kLiteralSymbols, kLiteralStates,
                   [](LiteralEntry& entry, unsigned symbol, unsigned bits, unsigned base) {
                     entry = {static_cast<uint8_t>(bits), static_cast<uint8_t>(symbol), static_cast<uint16_t>(base)};
                   });
    BackwardBits bits;
    if (!bits.open(payload, header.literalPayloadSize, header.literalBits)) {
      fail(Reason::invalidPayload, blockOffset, "the literal stream's padding bits are not zero");
    }
    unsigned s0 = header.literalStates[0], s1 = header.literalStates[1];
    unsigned s2 = header.literalStates[2], s3 = header.literalStates[3];
    const LiteralEntry* table = literalTable_.data();
    uint8_t* literals = literals_.get();
    for (uint32_t i = 0; i < header.literalCount; i += 4) {
      // One refill serves the round: a literal state reads at most 10 bits, so four need at most
      // 40 of the 56 that are ready.
      bits.refill();
      LiteralEntry e = table[s0];
      literals[i] = e.symbol;
      // The symbol belongs to the state just left; the bits read here choose the next one. The
      // four states take turns on the same stream, so their order must not change.
      s0 = e.base + static_cast<unsigned>(bits.read(e.bits));
      e = table[s1];
      literals[i + 1] = e.symbol;
      s1 = e.base + static_cast<unsigned>(bits.read(e.bits));
      e = table[s2];
      literals[i + 2] = e.symbol;
      s2 = e.base + static_cast<unsigned>(bits.read(e.bits));
      e = table[s3];
      literals[i + 3] = e.symbol;
      s3 = e.base + static_cast<unsigned>(bits.read(e.bits));
    }
    if (bits.overran()) fail(Reason::invalidPayload, blockOffset, "the literal stream ends early");
    // A block without literals may have an empty table, where no state is owned, so the final
    // states count only if something was decoded.
    if (header.literalCount > 0 && (s0 >= owned || s1 >= owned || s2 >= owned || s3 >= owned)) {
      fail(Reason::invalidPayload, blockOffset, "the literal stream reaches a state no symbol owns");
    }
  }

  void decodeTriples(const FSEHeader& header, const uint8_t* payload, std::size_t blockOffset, OutputBuffer& output,
                     std::size_t& position, std::size_t blockEnd) {
    const unsigned lOwned = buildValueTable(lTable_.data(), header.lFrequencies.data(), kLCodes, kLStates);
    const unsigned mOwned = buildValueTable(mTable_.data(), header.mFrequencies.data(), kMCodes, kMStates);
    const unsigned dOwned = buildValueTable(dTable_.data(), header.dFrequencies.data(), kDCodes, kDStates);
    BackwardBits bits;
    if (!bits.open(payload, header.lmdPayloadSize, header.lmdBits)) {
      fail(Reason::invalidPayload, blockOffset, "the match stream's padding bits are not zero");
    }
    unsigned lState = header.lState, mState = header.mState, dState = header.dState;
    const uint8_t* literal = literals_.get();
    const uint8_t* const literalEnd = literal + header.literalCount;
    // Starts at zero for each block: the first match has to give a distance and cannot repeat one
    // from the block before.
    std::size_t distance = 0;
    // Kept in locals so that the loop does not ask the buffer again for each match; both are
    // renewed whenever room() may have moved the storage.
    uint8_t* out = output.data();
    std::size_t usable = output.usable();
    std::size_t at = position;
    for (uint32_t i = 0; i < header.matchCount; ++i) {
      // One refill is enough for all three values: at most 6 + 8 bits for L, 6 + 11 for M and 8 +
      // 15 for D, together 54 of the 56 that are ready.
      bits.refill();
      const std::size_t literalLength = decodeValue(lTable_.data(), lState, bits);
      const std::size_t matchLength = decodeValue(mTable_.data(), mState, bits);
      const std::size_t newDistance = decodeValue(dTable_.data(), dState, bits);
      if (newDistance != 0) distance = newDistance;
      const std::size_t produced = at + literalLength;
      // All limits are tested before a byte is written. The distance is compared with the output
      // including this triple's literals, because the match starts after them.
      if (literalLength > static_cast<std::size_t>(literalEnd - literal) ||
          literalLength + matchLength > blockEnd - at || distance == 0 || distance > produced) [[unlikely]] {
        position = at;
        failTriple(literalLength, matchLength, distance, literalEnd - literal,
                   static_cast<std::ptrdiff_t>(blockEnd - at), produced, blockOffset);
      }
      if (literalLength + matchLength > usable - at) [[unlikely]] {
        out = output.room(at + literalLength + matchLength);
        usable = output.usable();
      }
      // May write and read past the literals. The extra output bytes are overwritten by what
      // follows or lie in the slack, and literals_ has slack of its own.
      copyWide(out + at, literal, literalLength);
      at += literalLength;
      literal += literalLength;
      copyMatch(out + at, distance, matchLength);
      at += matchLength;
    }
    position = at;
    // Checked once after the loop. Triples decoded from zero bits past the end still had to pass
    // the limits above, so they stayed within the block until this turns them into an error.
    if (bits.overran()) fail(Reason::invalidPayload, blockOffset, "the match stream ends early");
    if (header.matchCount > 0 && (lState >= lOwned || mState >= mOwned || dState >= dOwned)) {
      fail(Reason::invalidPayload, blockOffset, "the match stream reaches a state no symbol owns");
    }
    if (position != blockEnd) {
      fail(Reason::sizeMismatch, blockOffset, "the block produces fewer bytes than it declares");
    }
  }

  // Repeats the tests of the decoding loop in the same order to find which one failed. When the
  // first three hold, the distance must be too large, so the last error needs no test.
  [[noreturn]] static void failTriple(std::size_t literalLength, std::size_t matchLength, std::size_t distance,
                                      std::ptrdiff_t literalsLeft, std::ptrdiff_t room, std::size_t produced,
                                      std::size_t blockOffset) {
    if (literalLength > static_cast<std::size_t>(literalsLeft)) {
      fail(Reason::invalidPayload, blockOffset, "the matches use more literals than the block holds");
    }
    if (literalLength + matchLength > static_cast<std::size_t>(room)) {
      fail(Reason::sizeMismatch, blockOffset, "the block produces more bytes than it declares");
    }
    if (distance == 0) fail(Reason::invalidDistance, blockOffset, "a match repeats a distance before any was given");
    fail(Reason::invalidDistance, blockOffset,
         "the match distance " + std::to_string(distance) + " reaches before the start of the output (" +
             std::to_string(produced) + " bytes)");
  }

  // The slack lets copyWide read whole 16-byte chunks when the last literals are used.
  std::unique_ptr<uint8_t[]> literals_ = std::make_unique<uint8_t[]>(kMaxLiterals + kSlack);
  std::array<LiteralEntry, kLiteralStates> literalTable_{};
  std::array<ValueEntry, kLStates> lTable_{};
  std::array<ValueEntry, kMStates> mTable_{};
  std::array<ValueEntry, kDStates> dTable_{};
};

void decodeStream(std::string_view input, std::size_t outputLimit, std::string& bytesOut) {
  OutputBuffer output(bytesOut, plannedOutputSize(input, outputLimit), input.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
  // Created at the first bvx1 or bvx2 block, so streams of other kinds do not pay for its tables
  // and literal buffer.
  std::unique_ptr<FSEBlockDecoder> fse;
  std::size_t position = 0;
  for (std::size_t at = 0;;) {
    const BlockLayout layout = layoutOf(input, at);
    if (layout.magic == kEndOfStreamMagic) break;
    // position equals the sum of the sizes declared so far, because each block must fill its size
    // exactly. This is the same test plannedOutputSize makes, so blockEnd never passes the planned
    // size that room() relies on.
    if (layout.declaredOutput > outputLimit - position) {
      fail(Reason::outputLimitExceeded, at,
           "the decompressed data would exceed the limit of " + std::to_string(outputLimit) + " bytes");
    }
    // Every block that gets here was counted into the planned size.
    const std::size_t blockEnd = position + layout.declaredOutput;
    const uint8_t* block = bytes + at;
    switch (layout.magic) {
      case kRawMagic:
        // The bytes are in the input, so the room for them is no claim.
        std::memcpy(output.room(blockEnd) + position, block + kRawHeaderSize, layout.declaredOutput);
        position = blockEnd;
        break;
      case kLZVNMagic:
        decodeLZVN(block + kLZVNHeaderSize, layout.payloadSize, output, position, blockEnd, at);
        break;
      default:  // kFSEv1Magic, kFSEv2Magic
        if (!fse) fse = std::make_unique<FSEBlockDecoder>();
        fse->decode(block, layout.magic, at, output, position, blockEnd);
        break;
    }
    // The next block starts after the declared extent of this one, whatever the decoder read
    // inside it.
    at += layout.headerSize + layout.payloadSize;
  }
  output.finish(position);
}

}  // namespace

LZFSEDecoder::Result LZFSEDecoder::decode(std::string_view compressed, std::size_t outputLimit) {
  Result result;
  try {
    decodeStream(compressed, outputLimit, result.bytes);
  } catch (const LZFSEDecodingError& error) {
    // Drops what earlier blocks and the failed one had already written, so a result with an error
    // carries no partial output. Other exceptions, such as std::bad_alloc from growing the string,
    // pass through to the caller.
    result.bytes = std::string();
    result.error = error;
  }
  return result;
}

}  // namespace platform
