/*
 * Replaces the link to a metagame script with queues in memory. A test puts XML text into
 * incoming, and each poll parses the front message and passes it to the base class through
 * receive(); documents going the other way are printed into sent. Script starts, reopens, call
 * events and destroyed vehicles are noted in public fields as well.
 */
#pragma once

#include "factions/CallRequest.h"
#include "metagame/MetaGameInterface.h"

#include <tinyxml.h>

#include <deque>
#include <string>
#include <vector>

namespace TestSupport {

// A metagame transport driven by the test: polls hand over the scripted
// messages one at a time, sent documents are kept as compact text.
class ScriptedMetaGame : public MetaGameInterface {
public:
    void createPipes(const std::string&, const std::string&) override {}
    void reopen() override { ++reopens; }
    void close() override {}
    void poll() override {
        // Counts polls that find no message too.
        ++polls;
        if (incoming.empty())
            return;
        TiXmlDocument document;
        document.Parse(incoming.front().c_str());
        // Taken off the queue before it is handled, so a poll made from within receive() would get
        // the next message and not this one again.
        incoming.pop_front();
        receive(document);
    }
    void send(const TiXmlDocument& document) override {
        TiXmlPrinter printer;
        // Leaves out indentation and line breaks, so a test can compare a document with a one-line
        // string.
        printer.SetStreamPrinting();
        document.Accept(&printer);
        sent.push_back(printer.Str());
        resetKeepAliveTimer();
    }
    void startScript(const std::string& path, const std::vector<std::string>& parameters) override {
        started.push_back(path);
        // Every started path is kept, but only the parameters of the latest start. The running
        // flag is not touched; a test sets it itself.
        startParameters = parameters;
    }
    bool isRunning() override { return running; }
    // Kept with the character the event names, then sent as the link would.
    void sendCallEvent(const CallRequest* request, int32_t phase) override {
        // A null request is noted as id -1 without a character, and is still passed on to the base
        // class.
        callEvents.push_back({phase, request ? request->getId() : -1, request ? request->getRequester() : nullptr});
        MetaGameInterface::sendCallEvent(request, phase);
    }
    void sendVehicleDestroyedEvent(const Vehicle* vehicle, const Person* attacker) override {
        // Only noted: unlike a call event it is not passed to the base class, so it adds nothing
        // to sent.
        destroyedVehicles.push_back({vehicle, attacker});
    }
    void addConsoleLine(const std::string& line) { queueConsoleLine(line); }

    struct CallEvent {
        int32_t phase;
        int32_t requestId;
        const Character* character;
    };
    std::vector<CallEvent> callEvents;
    struct VehicleDestroyed {
        const Vehicle* vehicle;
        const Person* attacker;
    };
    std::vector<VehicleDestroyed> destroyedVehicles;
    std::deque<std::string> incoming;
    std::vector<std::string> sent;
    std::vector<std::string> started;
    std::vector<std::string> startParameters;
    int polls = 0;
    int reopens = 0;
    bool running = false;
};

}  // namespace TestSupport
