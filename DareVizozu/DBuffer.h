#pragma once
// A growable buffer made of fixed-size blocks (512 elements in every processor). Element i lives
// in block i / blockSize at position i mod blockSize; an index outside 0..capacity-1 yields
// element 0 of the first block. New blocks are zeroed. changeCapacity allocates, so it runs
// only off the render thread (the effect wrapper guarantees that).

#include <cstdint>
#include <new>
#include <vector>

template <typename T>
class DBuffer {
public:
    explicit DBuffer(std::int32_t blockSize = 512) : blockSize_(blockSize) {}
    DBuffer(const DBuffer &o) : capacity_(0), blockSize_(o.blockSize_) { copyFrom(o); }
    DBuffer &operator=(const DBuffer &o) {
        if (this != &o) {
            clear();
            blockSize_ = o.blockSize_;
            copyFrom(o);
        }
        return *this;
    }
    ~DBuffer() { clear(); }

    std::int32_t capacity() const { return capacity_; }
    std::int32_t blockSize() const { return blockSize_; }
    std::int32_t blockCount() const { return std::int32_t(blocks_.size()); }

    T &operator[](std::int64_t i) {
        if (blocks_.empty()) return dummy_;
        if (i < 0 || i >= capacity_) return blocks_[0][0];
        return blocks_[std::size_t(i / blockSize_)][i % blockSize_];
    }

    bool changeCapacity(std::int32_t n) {
        if (n < 0) n = 0;
        if (blocks_.empty()) {
            if (!addBlock()) return false;
            capacity_ = blockSize_;
        }
        const std::int64_t c = std::int64_t(blocks_.size());
        if ((c - 1) * blockSize_ <= n && n < c * blockSize_) {
            capacity_ = n;
            return true;
        }
        std::size_t want = std::size_t((std::int64_t(n) + blockSize_ - 1) / blockSize_);
        if (want < 1) want = 1;
        while (blocks_.size() < want)
            if (!addBlock()) return false;   // keeps the blocks made so far and the old capacity
        while (blocks_.size() > want) {
            delete[] blocks_.back();
            blocks_.pop_back();
        }
        capacity_ = n;
        return true;
    }

private:
    bool addBlock() {
        T *b = new (std::nothrow) T[std::size_t(blockSize_)]();
        if (!b) return false;
        blocks_.push_back(b);
        return true;
    }
    void clear() {
        for (T *b : blocks_) delete[] b;
        blocks_.clear();
        capacity_ = 0;
    }
    void copyFrom(const DBuffer &o) {
        for (T *b : o.blocks_) {
            T *n = new T[std::size_t(blockSize_)];
            for (std::int32_t i = 0; i < blockSize_; ++i) n[i] = b[i];
            blocks_.push_back(n);
        }
        capacity_ = o.capacity_;
    }

    std::vector<T *> blocks_;
    std::int32_t capacity_ = 0;
    std::int32_t blockSize_;
    T dummy_{};
};
