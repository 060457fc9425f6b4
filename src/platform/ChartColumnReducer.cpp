#include "platform/ChartColumnReducer.h"

#include <utility>

void ChartColumnReducer::Finish() {
    if (count_ == 0)
        return;
    Vertex earlier = low_, later = high_;
    if (later.Order < earlier.Order)
        std::swap(earlier, later);
    Emit(first_);
    if (earlier.Order != first_.Order && earlier.Order != last_.Order)
        Emit(earlier);
    if (later.Order != first_.Order && later.Order != last_.Order && later.Order != earlier.Order)
        Emit(later);
    if (last_.Order != first_.Order)
        Emit(last_);
    count_ = 0;
}
