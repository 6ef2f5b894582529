/*
 * Gives OPC DA items and groups the calls of their OPC UA counterparts while moving no value: an
 * item's Read and Write return false at once because Active stays false, and a group only keeps,
 * bounds-checks and releases its items. AddVar resets the link's value, takes only links whose
 * direction code equals IsRead, marks them failed with State 2 and always answers false. Clear,
 * also run by the destructor, hands every link back through ReleaseGroupLinks.
 */
#include "uOPC_DA.h"

#include <stdexcept>

#include "uConst.h"
#include "uLink.h"
#include "uServer.h"

TOPCDAVar::TOPCDAVar(TLink *ALink)
{
    if (!ALink) throw std::runtime_error("Ошибка: для OPC переменной не назначена связь.");
    Link = ALink;
}

bool TOPCDAVar::Read(std::string &Text)
{
    Text.clear();
    // The link shows no value from the start of each attempt, even one that stops at the Active
    // check.
    if (Link) Link->Value = "-";
    if (!Active) return false;
    if (!Link) throw std::runtime_error("Ошибка: для переменной OPC не назначена связь.");
    if (Link->Dir != ld_ToVar)
        throw std::runtime_error("Ошибка: неправильно определено направление связи - вместо чтения в OPC "
                                 "определена чтение из OPC.");
    Link->State = 2;
    return false;
}

bool TOPCDAVar::Write(const std::string &Text)
{
    if (!Active) return false;
    if (!Link) throw std::runtime_error("Ошибка: для переменной OPC  не назначена связь.");
    if (Link->Dir != ld_ToOPC)
        throw std::runtime_error("Ошибка: неправильно определено направление связи - вместо записи в OPC "
                                 "определено чтение из OPC.");
    Value = Text;
    Link->Value = "(" + Link->Value + ")";
    Link->State = 2;
    return false;
}

TOPCDAGroup::TOPCDAGroup(const std::string &AName, bool AIsRead) : Name(ShortString(AName)), IsRead(AIsRead) {}

TOPCDAGroup::~TOPCDAGroup()
{
    Clear();
}

int32_t TOPCDAGroup::Count() const
{
    return static_cast<int32_t>(Items.size());
}

bool TOPCDAGroup::AddVar(TLink *Link)
{
    if (!Link)
        throw std::runtime_error("Ошибка при добавлении переменной OPC в группу " + Name + ": не определена связь.");
    Link->Value = "-";
    // The bool becomes 0 or 1 and is compared with the link's direction code; any other link is
    // skipped without error, its value already reset.
    if (Link->Dir == static_cast<uint8_t>(IsRead)) {
        Items.push_back(std::make_unique<TOPCDAVar>(Link));
        Link->State = 2;
    }
    return false;
}

bool TOPCDAGroup::ReadValue(int32_t Index, std::string &Text)
{
    Text.clear();
    if (Index < 0 || Index >= Count()) throw EArgumentOutOfRange();
    return Items[Index]->Read(Text);
}

bool TOPCDAGroup::WriteValue(int32_t Index, const std::string &Text)
{
    if (Index < 0 || Index >= Count()) throw EArgumentOutOfRange();
    return Items[Index]->Write(Text);
}

bool TOPCDAGroup::Clear()
{
    ReleaseGroupLinks(Items);
    return true;
}
