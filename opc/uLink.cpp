/*
 * Keeps the project's variable-to-tag links and converts a tag between its text form and its
 * parts. The form is "ns=<namespace>;i=<number>" or "ns=<namespace>;s=<text>". ParseTag splits
 * such a text and NodeIdText builds it back; CopyRange does the substring work with 1-based
 * inclusive bounds.
 */
#include "uLink.h"

#include <algorithm>

#include "uKDSCore.h"
#include "uServer.h"

// The link goes into Links and LinkCount rises in the same step, so the two stay equal.
void AddLink(const std::string &ServerName, const std::string &VarName, const std::string &Tag, TLinkDir Dir)
{
    auto Link = std::make_unique<TLink>();
    Link->ServerName = ServerName;
    Link->VarName = VarName;
    Link->Tag = Tag;
    Link->Dir = Dir;
    Links.push_back(std::move(Link));
    ++LinkCount;
}

void DeleteLink(int32_t Index)
{
    DeleteFromList(Links, LinkCount, Index);
}

int32_t FindLink(const std::string &VarName, TLinkDir Dir)
{
    // Both the name and the direction must agree, so a variable's read link and write link are
    // found separately.
    return LastIndexWhere(Links, LinkCount, [&](const TLink &L) { return L.VarName == VarName && L.Dir == Dir; });
}

namespace {

// These sentinels mark "no tag"; every rejected tag leaves all four outputs in this state.
void ResetTag(int32_t &Namespace, uint8_t &IdType, int32_t &NumericId, std::string &TextId)
{
    Namespace = -1;
    IdType = 255;
    NumericId = -1;
    TextId.clear();
}

} // namespace

bool ParseTag(const TLink *Link, int32_t &Namespace, uint8_t &IdType, int32_t &NumericId, std::string &TextId)
{
    ResetTag(Namespace, IdType, NumericId, TextId);
    if (!Link) return false;
    // Blanks are removed first, so "ns = 2; i = 7" parses like "ns=2;i=7".
    const std::string S = RemoveBlanks(Link->Tag);
    const auto Semicolons = std::count(S.begin(), S.end(), ';');
    const auto Equals = std::count(S.begin(), S.end(), '=');
    // For "ns=2;i=1234", rfind gives 4, so P is 5, the index of 'i'.
    const size_t P = S.rfind(';') + 1; // from 1; 0 when there is none
    // The text must have exactly one ';' and two '=' characters, so a string id containing either
    // is refused. P of at least 5 needs a namespace digit before the ';', and size of at least P+3
    // needs at least one id character.
    if (Semicolons != 1 || P < 5 || S.size() < P + 3 || Equals != 2 || S.compare(0, 3, "ns=") != 0) return false;
    const char Kind = S[P];
    if ((Kind != 'i' && Kind != 's') || S[P + 1] != '=') return false;
    // For "ns=2;i=1234", CopyRange(S, 4, 4) gives "2".
    if (!TryTextToInteger(CopyRange(S, 4, static_cast<int32_t>(P) - 1), Namespace)) {
        Namespace = -1;
        return false;
    }
    // For "ns=2;i=1234", CopyRange(S, 8, 11) gives "1234".
    const std::string Id = CopyRange(S, static_cast<int32_t>(P) + 3, static_cast<int32_t>(S.size()));
    if (Kind == 'i') {
        IdType = NodeIdNumeric;
        if (!TryTextToInteger(Id, NumericId)) {
            ResetTag(Namespace, IdType, NumericId, TextId);
            return false;
        }
    } else {
        IdType = NodeIdString;
        TextId = Id;
        if (TextId.empty()) {
            ResetTag(Namespace, IdType, NumericId, TextId);
            return false;
        }
    }
    return true;
}

std::string NodeIdText(int32_t Namespace, uint8_t IdType, int32_t NumericId, const std::string &TextId)
{
    const std::string Ns = "ns=" + std::to_string(Namespace);
    if (IdType == NodeIdNumeric) return Ns + ";i=" + std::to_string(NumericId);
    if (IdType == NodeIdString) return Ns + ";s=" + TextId;
    // Returned for an IdType that is neither numeric nor string, such as the 255 left by a failed
    // parse.
    return "Не задан NodeIDType";
}

// First and Last are 1-based and inclusive: CopyRange("abcdef", 2, 4) gives "bcd". A First below 1
// counts as 1, and a Last past the end stops at the end.
std::string CopyRange(const std::string &Text, int32_t First, int32_t Last)
{
    if (Text.empty() || Last < First) return "";
    const int64_t From = std::max<int64_t>(First, 1) - 1;
    if (From >= static_cast<int64_t>(Text.size())) return "";
    return ShortString(Text.substr(static_cast<size_t>(From), static_cast<size_t>(int64_t(Last) - From)));
}
