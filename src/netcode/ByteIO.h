/*
 * Reads and writes fixed-width little-endian integers and raw bytes over a buffer the caller owns,
 * keeping a position and a sticky error flag. Each operation first asks Room whether its bytes
 * fit, so a chain of calls needs just one Ok() check at the end.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace vexor::netcode {

// Little-endian writer over a caller's buffer. Writing past the end is a
// programming error caught by the Ok() check the callers make at the end.
class ByteWriter {
  public:
    explicit ByteWriter(std::span<uint8_t> out) : out_(out) {}

    void U8(uint8_t v) { Bytes({&v, 1}); }
    void U16(uint16_t v) { Uint(v, 2); }
    void U32(uint32_t v) { Uint(v, 4); }
    void U64(uint64_t v) { Uint(v, 8); }
    // Writes all the bytes or none; a span that does not fit leaves both buffer and position
    // unchanged.
    void Bytes(std::span<const uint8_t> bytes) {
        if (!Room(bytes.size()))
            return;
        if (!bytes.empty())
            std::memcpy(out_.data() + pos_, bytes.data(), bytes.size());
        pos_ += bytes.size();
    }
    void Zeros(size_t n) {
        if (!Room(n))
            return;
        std::memset(out_.data() + pos_, 0, n);
        pos_ += n;
    }

    size_t Position() const { return pos_; }
    bool Ok() const { return ok_; }

  private:
    // Once a write has failed, later ones fail too, even if they would fit, so no field can follow
    // a gap. The subtraction cannot wrap, because pos_ never passes the buffer's size.
    bool Room(size_t n) {
        if (!ok_ || out_.size() - pos_ < n)
            ok_ = false;
        return ok_;
    }
    // Stores the low byte first whatever the machine's order: 0x1234 as two bytes is written 34
    // 12.
    void Uint(uint64_t v, size_t n) {
        if (!Room(n))
            return;
        for (size_t i = 0; i < n; ++i)
            out_[pos_ + i] = uint8_t(v >> (8 * i));
        pos_ += n;
    }

    std::span<uint8_t> out_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Little-endian reader; a read past the end yields zeros and clears Ok().
class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> in) : in_(in) {}

    uint8_t U8() { return uint8_t(Uint(1)); }
    uint16_t U16() { return uint16_t(Uint(2)); }
    uint32_t U32() { return uint32_t(Uint(4)); }
    uint64_t U64() { return Uint(8); }
    // Returns a view into the input, not a copy, so it lives only as long as that buffer.
    std::span<const uint8_t> Bytes(size_t n) {
        if (!Room(n))
            return {};
        auto s = in_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

    size_t Position() const { return pos_; }
    size_t Remaining() const { return in_.size() - pos_; }
    bool Ok() const { return ok_; }

  private:
    bool Room(size_t n) {
        if (!ok_ || in_.size() - pos_ < n)
            ok_ = false;
        return ok_;
    }
    uint64_t Uint(size_t n) {
        if (!Room(n))
            return 0;
        uint64_t v = 0;
        // The widening cast comes before the shift, which for an eight-byte value goes up to 56
        // bits.
        for (size_t i = 0; i < n; ++i)
            v |= uint64_t(in_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace vexor::netcode
