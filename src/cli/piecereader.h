#pragma once

#include <QByteArrayView>
#include <memory>

namespace pelko {

// Reads a file descriptor a piece at a time on a thread of its own, a few pieces ahead of the
// one who takes them, so that reading goes on while the pieces before are checked and quoted.
// Each piece is read whole (until it is full or the input ends) and reading stops after the
// first piece that is not full: a terminal goes on after an end of input, and nothing past the
// first end may be read. Without a thread to be had, each piece is read when it is taken.
class PieceReader
{
public:
    // Every piece has room for this many bytes before it, where the taker may put what the
    // last piece left unfinished.
    static constexpr qsizetype Headroom = 4;

    PieceReader(int fd, qsizetype pieceSize);
    // Stopped before the end of the input, a read that waits for more (on a terminal, say) is
    // left to the end of the program instead of being waited for.
    ~PieceReader();
    PieceReader(const PieceReader &) = delete;
    PieceReader &operator=(const PieceReader &) = delete;

    struct Piece
    {
        char *data = nullptr; // Headroom bytes of room come before it
        qsizetype size = 0;   // shorter than the piece size at the end of the input; -1: failed
        int error = 0;        // the errno of the failed read
    };
    // The next piece, valid until the next call; waits for it to be read. Not to be called
    // again after a piece that is not full.
    Piece next();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace pelko
