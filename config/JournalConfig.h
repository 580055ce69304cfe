#pragma once

class StatsFacet;
class TiXmlElement;

// Reads the journal file that the map configuration's journal element names
// into the game's journal and starts the journal. Without a file name, or
// when no resource location holds the file, nothing happens.
void loadJournalConfig(StatsFacet& stats, const TiXmlElement* element);
