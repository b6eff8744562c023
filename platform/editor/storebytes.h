#pragma once

#include "fileio.h"
#include "textstore.h"

#include <string_view>
#include <vector>

// The memo's bytes as they lie in its store, one piece after another, none longer than
// `piece`: nothing is copied or converted on the way to the file.
class StoreBytes : public ByteSource
{
public:
    explicit StoreBytes(const TextStore& store, std::size_t piece = TextStore::npos);

    std::string_view Next() override;
    std::size_t Size() override { return size_; }

private:
    std::vector<std::string_view> pieces_;
    std::size_t next_ = 0;
    std::size_t size_;
};

// Whether the store holds exactly these bytes.
bool SameText(const TextStore& store, std::string_view text);
