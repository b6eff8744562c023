#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

// Bytes read from a file into memory nobody wrote before: unlike a string's, its room
// is not zero-filled first, which for a large file costs as much as the read.
class ReadBuffer
{
public:
    ReadBuffer() = default;
    explicit ReadBuffer(std::size_t capacity)
        : bytes_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity)
    {}

    char* Data() { return bytes_.get(); }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }
    std::string_view View() const { return {bytes_.get(), size_}; }
    // The bytes held end at `size`, at most the capacity.
    void SetSize(std::size_t size) { size_ = std::min(size, capacity_); }
    // More room, the bytes held kept.
    void Grow(std::size_t capacity)
    {
        if (capacity <= capacity_)
            return;
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ != 0)
            std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};
