/*
 * Hands a store's text out as a series of views and compares a store with a string; the views stay
 * usable only while the store is unchanged.
 */
#include "storebytes.h"

StoreBytes::StoreBytes(const TextStore& store, std::size_t piece) : size_(store.Size())
{
    store.ForEach(0, size_, [this, piece](std::string_view bytes) {
        // With a `piece` of 4, a run of 10 bytes becomes 4, 4 and 2.
        for (; bytes.size() > piece; bytes.remove_prefix(piece))
            pieces_.push_back(bytes.substr(0, piece));
        pieces_.push_back(bytes);
    });
}

std::string_view StoreBytes::Next()
{
    return next_ < pieces_.size() ? pieces_[next_++] : std::string_view();
}

bool SameText(const TextStore& store, std::string_view text)
{
    // Equal sizes also keep `at` within `text` for substr.
    if (store.Size() != text.size())
        return false;
    bool same = true;
    std::size_t at = 0;
    store.ForEach(0, store.Size(), [&](std::string_view bytes) {
        same = same && text.substr(at, bytes.size()) == bytes;
        at += bytes.size();
    });
    return same;
}
