#pragma once

#include <string>
#include <vector>

class Capacity;
class ItemSpecification;
class PresentationFacet;
class TiXmlElement;
struct CharacterStateModifier;
struct Commonness;
struct ItemDropParameters;
struct ThrowParameters;

// Readers of the parameters that every carried item's definition shares.
// Absent or malformed attributes keep the value they would replace.

// How the item lies and drops, and its impact sounds (through the game's
// aural manager), from the definition element.
void readItemDropParameters(PresentationFacet* presentation, const TiXmlElement* element,
                            ItemDropParameters& parameters);
void readCapacity(const TiXmlElement* element, Capacity& capacity);
// Nothing without an element; the gravity is not read.
void readThrowParameters(const TiXmlElement* element, ThrowParameters& parameters);
// The check level is the previous definition's plus this value, so a slot's
// levels form a running sum. Nothing without an element.
void readStockParameters(const TiXmlElement* element, Commonness& commonness, const Commonness* previous);
// Appends one enabled modifier (death -> death, consuming, unless said).
void readCharacterStateModifier(const TiXmlElement* element, std::vector<CharacterStateModifier>& list,
                                const std::string& className);
// Capacity levels, hud icon (which must be in the group), inventory values
// and prices, name, key and draggable flag.
void readItemParameters(PresentationFacet* presentation, const TiXmlElement* element, ItemSpecification& item,
                        const std::string& group);
