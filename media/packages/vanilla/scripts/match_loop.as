// Runs matches one after another on the map the server was started with:
// starts a fresh match, listens to the battle's events, reports each base
// that changes hands and each match's result in the log, and starts the
// next match a few seconds after a side has won. Started by the console:
//   start_script match_loop.as media/packages/vanilla
// It ends when the server quits.

// How often the server is asked for events, in seconds.
const float POLL_INTERVAL = 0.1;
// The winners celebrate for five seconds after a win; the next match starts
// once they are done.
const float PAUSE_AFTER_RESULT = 6.0;

// Kills and bases taken by each faction in the running match.
class MatchTally {
    array<int> kills;
    array<int> basesTaken;

    void clear() {
        kills.resize(0);
        basesTaken.resize(0);
    }

    void count(array<int>@ counts, int factionId) {
        if (factionId < 0)
            return;
        if (int(counts.length()) <= factionId)
            counts.resize(factionId + 1);
        counts[factionId] += 1;
    }

    // "faction 0: 3 kills, 1 base taken; faction 1: ..."
    string describe() {
        uint factions = kills.length() > basesTaken.length() ? kills.length() : basesTaken.length();
        if (factions == 0)
            return "no kills, no bases taken";
        string text;
        for (uint i = 0; i < factions; ++i) {
            int k = i < kills.length() ? kills[i] : 0;
            int b = i < basesTaken.length() ? basesTaken[i] : 0;
            if (i > 0)
                text += "; ";
            text += "faction " + i + ": " + k + (k == 1 ? " kill, " : " kills, ") + b +
                    (b == 1 ? " base taken" : " bases taken");
        }
        return text;
    }
}

int intAttribute(dictionary@ element, const string& in name, int fallback) {
    int64 value;
    if (element.get(name, value))
        return int(value);
    return fallback;
}

string textAttribute(dictionary@ element, const string& in name) {
    string value;
    element.get(name, value);
    return value;
}

// The first child element of the given name, or null.
dictionary@ child(dictionary@ element, const string& in name) {
    array<dictionary>@ children;
    if (!element.get("Children", @children))
        return null;
    for (uint i = 0; i < children.length(); ++i) {
        string tag;
        children[i].get("TagName", tag);
        if (tag == name)
            return @children[i];
    }
    return null;
}

void sendCommand(dictionary@ command) {
    command["TagName"] = "command";
    commsWrite(command);
}

void startMatch(int number) {
    print("match " + number + " started");
    // The running settings carry over: soldier budget, factions and their capacities.
    dictionary command = {{"class", "restart_game"}};
    sendCommand(command);
}

// Reads the events until the pause is over; what happens in the ended match
// is not counted. False when the server quits meanwhile.
bool pauseAfterResult() {
    float waited = 0;
    now();
    while (waited < PAUSE_AFTER_RESULT) {
        dictionary event;
        commsRead(event);
        string tag;
        if (event.get("TagName", tag) && tag == "user_quit_event")
            return false;
        sleep(POLL_INTERVAL);
        waited += now();
    }
    return true;
}

void main(dictionary@ settings) {
    // Kills are off by default; the match result and base changes are on.
    dictionary kills = {{"class", "set_metagame_event"}, {"name", "character_kill"}, {"enabled", 1}};
    sendCommand(kills);

    MatchTally tally;
    int match = 1;
    startMatch(match);
    bool quitting = false;
    while (!quitting) {
        dictionary event;
        commsRead(event);
        string tag;
        if (!event.get("TagName", tag)) {
            sleep(POLL_INTERVAL);
            continue;
        }
        if (tag == "character_kill") {
            dictionary@ killer = child(event, "killer");
            dictionary@ target = child(event, "target");
            int killerFaction = killer is null ? -1 : intAttribute(killer, "faction_id", -1);
            int targetFaction = target is null ? -1 : intAttribute(target, "faction_id", -1);
            // A soldier killed by his own side counts for nobody.
            if (killerFaction != targetFaction)
                tally.count(tally.kills, killerFaction);
        } else if (tag == "base_owner_change_event") {
            int base = intAttribute(event, "base_id", -1);
            int owner = intAttribute(event, "owner_id", -1);
            int previous = intAttribute(event, "previous_owner_id", -1);
            if (owner != previous && owner >= 0) {
                tally.count(tally.basesTaken, owner);
                print("match " + match + ": base " + base + " taken by faction " + owner + " from faction " +
                      previous);
            }
        } else if (tag == "match_result") {
            dictionary@ condition = child(event, "win_condition");
            int winner = condition is null ? -1 : intAttribute(condition, "faction_id", -1);
            string name = condition is null ? "" : textAttribute(condition, "faction_name");
            string side = name.empty() ? "faction " + winner : name + " (faction " + winner + ")";
            if (winner < 0)
                side = "no side";
            print("match " + match + " result: " + side + " won; " + tally.describe());
            tally.clear();
            match += 1;
            quitting = !pauseAfterResult();
            if (!quitting)
                startMatch(match);
        } else if (tag == "user_quit_event") {
            quitting = true;
        }
    }
    print("match loop ends");
}
