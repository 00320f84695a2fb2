// The items a set loads when no other factory is installed: the item stage's classes.
#pragma once

#include "quirram/model/sets/set_item.h"

namespace drf {

class CCpt;

/// Reads network variable types, configuration property types, enumerations and profiles with
/// the item stage's classes; an item that does not load is none.
IItemFactory& StandardItems();

/// The configuration property type that a set item of the standard factory holds; null for
/// none and for items of other factories.
const CCpt* GetCpt(const CSetItem* item);

}  // namespace drf
