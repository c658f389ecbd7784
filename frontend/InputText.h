// Standard input as text, decoded on demand and cut into lines.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "frontend/Encoding.h"

namespace frontend {

// Reads bytes from a source only when the consumer asks for the next character, decodes them
// and hands out lines (cut at line feeds, which belong to no line) as UTF-8 text. A carriage
// return followed by a line feed is read as the line feed alone. Nothing after the line feed
// of the last line asked for is decoded or waited for; where the source can take them back,
// the bytes read past it are given back, so that the source stands just after that line feed.
class InputText {
 public:
  // Reads at most buffer.size() bytes into buffer; 0 means end of input.
  using ByteSource = std::function<std::size_t(std::span<char>)>;
  // Puts the last `count` bytes read back into the source, to be read again; false when the
  // source cannot, which leaves it unchanged.
  using GiveBack = std::function<bool(std::size_t count)>;
  // The bytes the source has left to give, when it can tell.
  using BytesLeft = std::function<std::optional<std::size_t>()>;

  // Receives a line piece by piece: UTF-8 text of whole characters, no line feed.
  class TextSink {
   public:
    virtual void take(std::string_view text) = 0;

   protected:
    ~TextSink() = default;
  };

  static constexpr std::size_t kBlockSize = 1 << 16;
  static constexpr std::size_t kFirstBlockSize = 1 << 12;

  // Reads from `source` in blocks of `blockSize` bytes (at least 4, one whole character), the
  // first of at most kFirstBlockSize: only an input that fills it gets the large buffer. With
  // `giveBack`, each line handed out gives back the bytes read past its line feed. `bytesLeft`,
  // when given, tells how many bytes the source has left.
  InputText(ByteSource source, Encoding encoding, std::size_t blockSize = kBlockSize,
            GiveBack giveBack = {}, BytesLeft bytesLeft = {});

  // Has `settle` give the encoding once the first byte above 0x7F comes, if one does: until
  // then the encoding given to the constructor stands in, which must agree with the one settled
  // on every ASCII byte.
  void settleAtFirstNonAscii(std::function<Encoding()> settle) { settle_ = std::move(settle); }

  // At most how many bytes of input are left to decode, when the source can tell: a bound for
  // sizing what the rest of the input is read into.
  std::optional<std::size_t> bytesLeft() const;

  // Replaces `line` with the next line. Returns false, and leaves `line` empty, when the input
  // has ended before the line's first character: a final line feed starts no further line.
  // Throws platform::IoFailure at a byte sequence that does not decode.
  bool readLine(std::string& line);

  // The same, handing the line to `sink` as it is decoded instead of collecting it: where the
  // encoding allows, straight out of the bytes read, in pieces as long as a block.
  bool readLine(TextSink& sink);

 private:
  bool nextChar(char32_t& c);           // false at end of input
  void takePlainAscii(TextSink& sink);  // hands on ready bytes that are their own text
  bool fill();                          // reads more, keeping unconsumed bytes
  void giveBackReadAhead();             // hands the unconsumed bytes back to the source

  ByteSource source_;
  GiveBack giveBack_;
  BytesLeft bytesLeft_;
  Encoding encoding_;
  bool asciiIsIdentity_;
  std::function<Encoding()> settle_;  // until the first byte above 0x7F, if any
  // Left unfilled: only the bytes read into it are ever looked at, and a fill would touch every
  // page of it, most of a small run's page faults.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t blockSize_;  // the most that capacity_ grows to
  std::size_t begin_ = 0;  // first unconsumed byte
  std::size_t end_ = 0;    // end of the bytes read
  bool ended_ = false;
};

}  // namespace frontend
