#include "uLink.h"

#include "uKDSCore.h"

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
    if (!InList(Index, LinkCount, Links.size()))
        return;
    Links.erase(Links.begin() + Index);
    --LinkCount;
}

int32_t FindLink(const std::string &VarName, TLinkDir Dir)
{
    int32_t Found = -1;
    for (int32_t I = 0; InList(I, LinkCount, Links.size()); ++I)
        if (Links[I]->VarName == VarName && Links[I]->Dir == Dir)
            Found = I;
    return Found;
}
