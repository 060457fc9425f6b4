#include "hid/ReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct Globals {
    uint32_t ReportSize = 0;
    uint32_t ReportCount = 0;
    uint32_t ReportId = 0;
};

enum ItemType { Main = 0, Global = 1 };
constexpr uint64_t MaxBits = uint64_t{0xFFFF} * 8;
enum MainTag { Feature = 0xB };
enum GlobalTag { ReportSize = 0x7, ReportId = 0x8, ReportCount = 0x9, Push = 0xA, Pop = 0xB };

}  // namespace

uint16_t FeatureReportByteLength(std::span<const uint8_t> descriptor) {
    Globals globals;
    std::vector<Globals> stack;
    std::map<uint32_t, uint64_t> featureBits;  // per report ID

    size_t at = 0;
    while (at < descriptor.size()) {
        const uint8_t prefix = descriptor[at++];
        if (prefix == 0xFE) {  // long item: size byte, tag byte, data; none of them matter here
            if (at >= descriptor.size())
                break;
            at += 2 + size_t{descriptor[at]};
            continue;
        }
        const size_t size = (prefix & 3) == 3 ? 4 : prefix & 3;
        if (at + size > descriptor.size())
            break;  // a truncated item ends the descriptor
        uint32_t data = 0;
        for (size_t i = 0; i < size; ++i)
            data |= uint32_t{descriptor[at + i]} << (8 * i);
        at += size;

        const int type = (prefix >> 2) & 3, tag = prefix >> 4;
        if (type == Main && tag == Feature) {
            // Sizes and counts can each be 32 bits wide: stop adding at the largest length there
            // is, so that absurd values never wrap round to a small one.
            uint64_t& bits = featureBits[globals.ReportId];
            bits = std::min(bits + uint64_t{globals.ReportSize} * globals.ReportCount, MaxBits);
        } else if (type == Global) {
            switch (tag) {
            case ReportSize:
                globals.ReportSize = data;
                break;
            case ReportId:
                globals.ReportId = data;
                break;
            case ReportCount:
                globals.ReportCount = data;
                break;
            case Push:
                stack.push_back(globals);
                break;
            case Pop:
                if (!stack.empty()) {
                    globals = stack.back();
                    stack.pop_back();
                }
                break;
            default:
                break;
            }
        }
    }

    uint64_t longest = 0;
    for (const auto& [id, bits] : featureBits)
        longest = std::max(longest, bits);
    if (longest == 0)
        return 0;
    return static_cast<uint16_t>(std::min<uint64_t>((longest + 7) / 8 + 1, 0xFFFF));
}
