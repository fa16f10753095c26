// The clock array that a hand-made board or screen record points to, held
// beside the record: the two bounds of a programmable clock (count 0), a
// table of fixed clocks (count n) or no clock at all (count -1). Each call
// sets the record's count and pointer together, so the two never disagree.
// Header-only and without a test framework.
#ifndef LUMENIX_TESTS_RECORD_CLOCKS_H
#define LUMENIX_TESTS_RECORD_CLOCKS_H

#include <cstdint>
#include <utility>
#include <vector>

class RecordClocks {
public:
    // count and array are the record's numClocks and clocks.
    RecordClocks(int32_t &count, int32_t *&array) : count_(count), array_(array) {}
    // The record points into this object.
    RecordClocks(const RecordClocks &) = delete;
    RecordClocks &operator=(const RecordClocks &) = delete;

    // Any clock from low to high kHz.
    void programmable(int32_t low, int32_t high)
    {
        bounds_[0] = low;
        bounds_[1] = high;
        table_.clear();
        count_ = 0;
        array_ = bounds_;
    }
    // Only the clocks listed, in kHz.
    void table(std::vector<int32_t> clocks)
    {
        table_ = std::move(clocks);
        count_ = static_cast<int32_t>(table_.size());
        array_ = table_.data();
    }
    // No clock: the record has no array.
    void none()
    {
        table_.clear();
        count_ = -1;
        array_ = nullptr;
    }

private:
    int32_t &count_;
    int32_t *&array_;
    // The bounds live apart from the table, so a programmable clock costs
    // no allocation in a benchmark's loop.
    int32_t bounds_[2] = {};
    std::vector<int32_t> table_;
};

#endif
