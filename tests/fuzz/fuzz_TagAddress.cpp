// Tag addresses of variable-tag links on any text: an address parses or gives
// the not-parsed values, and a parsed address written out parses back to
// the same node.
#include "FuzzSupport.h"
#include "uLink.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct TAddress {
    bool Ok = false;
    int32_t Namespace = 0;
    uint8_t IdType = 0;
    int32_t NumericId = 0;
    std::string TextId;

    bool operator==(const TAddress &) const = default;
};

TAddress Parse(const std::string &Tag)
{
    TLink Link;
    Link.Tag = Tag;
    TAddress A;
    A.Ok = ParseTag(&Link, A.Namespace, A.IdType, A.NumericId, A.TextId);
    return A;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const std::string Tag(reinterpret_cast<const char *>(Data), Size);
    const TAddress A = Parse(Tag);
    if (!A.Ok) {
        if (!(A == TAddress{false, -1, 255, -1, ""}))
            Broken("an address that does not parse left values behind");
        return 0;
    }
    const std::string Written = NodeIdText(A.Namespace, A.IdType, A.NumericId, A.TextId);
    if (!(Parse(Written) == A))
        Broken("the written address " + Written + " parses to another node");
    if (Size >= 2)
        CopyRange(Tag, static_cast<int8_t>(Data[0]), static_cast<int8_t>(Data[1]));
    return 0;
}
