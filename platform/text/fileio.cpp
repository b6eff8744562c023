/*
 * Adapts a text held in memory to the piecewise save, and repeats a read until it sees the file
 * unchanged.
 */
#include "fileio.h"

#include "exceptions.h"

#include <utility>

// A text already whole in memory is written as one piece, by either system's save.
void WriteFileContent(const SystemString& fileName, std::string_view bytes)
{
    class OnePiece : public ByteSource
    {
    public:
        explicit OnePiece(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}
        // Gives the whole view once and leaves an empty one, which tells the writer that the
        // pieces have ended.
        std::string_view Next() override { return std::exchange(bytes_, {}); }
        std::size_t Size() override { return size_; }

    private:
        std::string_view bytes_;
        // Kept apart from bytes_, so Size() stays right after Next() has emptied the view.
        std::size_t size_;
    } source(bytes);
    WriteFileContent(fileName, source);
}

ReadBuffer fileio::ReadUnchanged(const SystemString& fileName,
                                 const std::function<std::optional<ReadBuffer>()>& readOnce)
{
    constexpr int Attempts = 3;
    // Only an empty result leads to another attempt; an exception from readOnce ends the loop at
    // once.
    for (int attempt = 0; attempt < Attempts; ++attempt)
        if (std::optional<ReadBuffer> content = readOnce())
            return std::move(*content);
    throw EFOpenError(fileName, ChangedReason);
}
