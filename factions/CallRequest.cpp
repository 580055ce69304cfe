/*
 * Runs one support call from request to end on a clock that update advances. A phase fires in the
 * step in which the clock passes its time: the acknowledgement first, then each round's launch and
 * spawn, then the end. A spawning round is turned into start positions and velocities by
 * aimCallRound, and the game creates an instance for each. start must supply the game and
 * definition before the phases can act, and write and read carry the position, definition,
 * requester and clock as a stream in one fixed order.
 */
#include "factions/CallRequest.h"

#include "app/headless/AuralManagerInterface.h"
#include "core/BinaryStream.h"
#include "core/Log.h"
#include "core/RandomGenerator.h"
#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "factions/Faction.h"
#include "game/facets/GameServices.h"
#include "game/facets/MetaGameEvents.h"
#include "items/CallSpec.h"
#include "soldiers/Person.h"
#include "world/ObjectIds.h"
#include "world/ObjectRegistry.h"

#include <tinyxml.h>

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

namespace {

// The call requests made without a game, which only tests make.
IdCounter& looseCallRequestIds() {
    // Created on first use and kept for the whole run, so requests made this way share one number
    // sequence.
    static IdCounter ids;
    return ids;
}

const float CALL_ACKNOWLEDGE_DISPLAY_TIME = 3.0f;
const float CALL_MESSAGE_PRIORITY = 0.75f;
// The instances' speed is given per second; they move once per 1/60 s step.
const float CALL_SPEED_PER_STEP = 1.0f / 60.0f;
const int32_t CALL_LAUNCH_SOUND_KEY = 0;
const int32_t CALL_SPAWN_SOUND_KEY = 1;
const int32_t CALL_LAUNCH_EFFECT_KEY = 0;
// A round brings at most this many instances; content asking for more gets
// this many.
const int32_t MAX_CALL_ROUND_INSTANCES = 256;

}  // namespace

// All shots of a round share one random horizontal approach side and one common spread; each then
// gets its own instance spread around that common point. Earlier contents of shots are dropped.
void aimCallRound(const CallRound& round, const Ogre::Vector3& callPosition, std::vector<CallShot>& shots) {
    shots.clear();
    // Each draw goes into a named local because C++ leaves the evaluation order of function
    // arguments open. Reordering these lines would give other shots for the same random sequence.
    const float a = randomSigned();
    const float b = randomSigned();
    Ogre::Vector3 side(b, 0.0f, a);
    // Two draws near zero give no usable direction; the side then stays as it is and the
    // horizontal offset is practically nil.
    if (side.length() > 1e-8f)
        side.normalise();
    const Ogre::Vector3 offset = side * round.horizontalOffsetAtSpawn;

    const float cz = randomSigned();
    const float cy = randomSigned();
    const float cx = randomSigned();
    const Ogre::Vector3 common = callPosition + Ogre::Vector3(cx * round.commonSpread.x, cy * round.commonSpread.y,
                                                              cz * round.commonSpread.z);
    int32_t instances = round.instances;
    if (instances > MAX_CALL_ROUND_INSTANCES) {
        log("WARNING, call round instances " + std::to_string(instances) + " above " +
            std::to_string(MAX_CALL_ROUND_INSTANCES) + ", " + std::to_string(MAX_CALL_ROUND_INSTANCES) + " spawned");
        instances = MAX_CALL_ROUND_INSTANCES;
    }
    // A negative count would become a huge size in the conversion. With zero or less the loop does
    // not run either, and the list stays empty.
    if (instances > 0)
        shots.reserve(size_t(instances));
    for (int32_t i = 0; i < instances; ++i) {
        const float iz = randomSigned();
        const float iy = randomSigned();
        const float ix = randomSigned();
        CallShot shot;
        shot.target = common + Ogre::Vector3(ix * round.instanceSpread.x, iy * round.instanceSpread.y,
                                             iz * round.instanceSpread.z);
        // The same offset is added to every target, so the shots fly parallel. With a horizontal
        // offset of 30 and a vertical one of 40 the path is 50 long; at speed 120 the velocity is
        // 2 per step, 1.6 of it downwards.
        shot.position = shot.target + Ogre::Vector3(offset.x, round.verticalOffsetAtSpawn, offset.z);
        Ogre::Vector3 direction = shot.target - shot.position;
        if (direction.length() > 1e-8f)
            direction.normalise();
        shot.velocity = direction * round.initialSpeedToTarget * CALL_SPEED_PER_STEP;
        shots.push_back(shot);
    }
}

CallRequest::CallRequest(IdCounter& ids) : mId(ids.take()) {}

CallRequest::CallRequest() : CallRequest(looseCallRequestIds()) {}

CallRequest::~CallRequest() = default;

void CallRequest::start(GameServices* game, Faction* faction, const Ogre::Vector3& position, CallSpec* callSpec,
                        Person* requester) {
    // The fields are set before the report, which needs the game and the definition and hands this
    // request to the link.
    mGame = game;
    mFaction = faction;
    mPosition = position;
    mCallSpec = callSpec;
    setRequester(requester);
    mElapsed = 0.0f;
    report(PHASE_QUEUE);
}

void CallRequest::setRequester(Person* person) {
    // Released first, so that a null person leaves the request without a requester.
    mRequester.release();
    if (person)
        mRequester = person->acquireHandle();
}

// Looks the character up anew at each call, through the person's handle, so the result can be null
// even after a requester was set.
Character* CallRequest::getRequester() const {
    Person* person = mRequester.get();
    return person && mGame ? mGame->getRegistry().findCharacterOfPerson(person) : nullptr;
}

int32_t CallRequest::getFactionIndex() const {
    return mFaction ? mFaction->getIndex() : -1;
}

bool CallRequest::isPlayerFaction() const {
    return mGame && mFaction && mGame->getPlayerFactionId() == mFaction->getIndex();
}

// Every phase goes to the link, which sends only those of calls whose
// definition asks for it; a link that counts the battle sees them all.
void CallRequest::report(int32_t phase) const {
    if (!mGame || !mCallSpec || mGame->isSlaveMode())
        return;
    if (MetaGameEvents* metagame = mGame->getMetaGameInterface())
        metagame->sendCallEvent(this, phase);
}

// Without a definition there is nothing to wait for. With rounds, the last one listed decides,
// whatever the times of those before it.
bool CallRequest::isDone() const {
    if (!mCallSpec)
        return true;
    if (mCallSpec->rounds.empty())
        return mElapsed >= mCallSpec->acknowledgeTime;
    return mElapsed >= mCallSpec->rounds.back().spawnTime;
}

void CallRequest::update(float dt) {
    if (!mCallSpec)
        return;
    const float previous = mElapsed;
    mElapsed = previous + dt;
    const float now = mElapsed;
    // In the first step a time of 0 or less counts as crossed, so that no
    // phase of a call is lost for lack of an earlier step.
    const bool firstStep = previous <= 0.0f && now > previous;
    // The step covers the times after previous up to and including now, so a time fires once.
    // Going from 1.0 to 1.5, a time of 1.5 fires now and not in the step to 2.0. A step of zero
    // length fires nothing.
    auto crossed = [previous, now, firstStep](float t) { return t <= now && (previous < t || firstStep); };

    if (crossed(mCallSpec->acknowledgeTime))
        acknowledge();
    // The rounds go on in the acknowledging step: a round due then is not
    // lost.
    for (size_t i = 0; i < mCallSpec->rounds.size(); ++i) {
        const CallRound& round = mCallSpec->rounds[i];
        if (crossed(round.launchTime)) {
            // Only the first round announces and reports the launch; later rounds just play their
            // effects and sounds.
            if (i == 0) {
                if (isPlayerFaction())
                    mGame->addCommanderMessage(mCallSpec->launchComment, Ogre::ColourValue::Black, -1.0f,
                                               CALL_MESSAGE_PRIORITY);
                report(PHASE_LAUNCH);
            }
            launchRound(round);
        }
        // Tested after the launch, so a round with both times in one long step still launches
        // before it spawns.
        if (crossed(round.spawnTime))
            spawnRound(round);
    }
    if (isDone())
        report(PHASE_END);
}

void CallRequest::acknowledge() {
    // The display would place the message at the call; the server's display
    // has no place for it.
    if (isPlayerFaction())
        mGame->addCommanderMessage(mCallSpec->acknowledgeComment, Ogre::ColourValue::Black,
                                   CALL_ACKNOWLEDGE_DISPLAY_TIME, CALL_MESSAGE_PRIORITY);
    report(PHASE_ACKNOWLEDGE);
}

void CallRequest::launchRound(const CallRound& round) {
    if (!mGame)
        return;
    round.launchEffects.play(mGame, CALL_LAUNCH_EFFECT_KEY, -1, mPosition, Ogre::Vector3::UNIT_X,
                             Ogre::ColourValue::White);
    const SoundEntry& sound = round.sounds.pick(CALL_LAUNCH_SOUND_KEY);
    if (Aural::ManagerInterface* aural = mGame->getAuralManager())
        aural->playSoundRecordAt(sound, mPosition, 1.0f);
}

void CallRequest::spawnRound(const CallRound& round) {
    if (!mGame)
        return;
    std::vector<CallShot> shots;
    aimCallRound(round, mPosition, shots);
    // A single index is used directly, without asking the faction whether it is enabled. Otherwise
    // the faction picks one key for the whole round, and without a faction the key is -1.
    const int32_t key = round.indexes.size() == 1
                            ? round.indexes.front()
                            : (mFaction ? mFaction->pickEnabledInstanceKey(round.instanceClass, round.indexes) : -1);
    // A negative key means no instances, but the sound, the comment and the commands below still
    // follow.
    if (key >= 0) {
        const int32_t factionIndex = getFactionIndex();
        for (const CallShot& shot : shots)
            mGame->createInstance(round.instanceClass, key, shot.position, shot.velocity,
                                  Ogre::Quaternion::IDENTITY, factionIndex, mRequester.get(), round.activated,
                                  std::string());
    }

    const SoundEntry& sound = round.sounds.pick(CALL_SPAWN_SOUND_KEY);
    if (Aural::ManagerInterface* aural = mGame->getAuralManager())
        aural->playSoundRecordAt(sound, mPosition, 1.0f);
    if (isPlayerFaction())
        mGame->addCommanderMessage(round.spawnComment, Ogre::ColourValue::Black, -1.0f, CALL_MESSAGE_PRIORITY);

    // The commands act on the battle: the server runs them and clients see
    // their results.
    if (mGame->isSlaveMode())
        return;
    for (const std::string& text : round.commands) {
        // Each command is parsed by itself, so one that fails does not keep the later ones from
        // running.
        TiXmlDocument document;
        if (!parseDocument(document, text, "call round command") || !document.RootElement()) {
            log("WARNING, call round command does not parse, skipped: " + text);
            continue;
        }
        mGame->runCommand(*document.RootElement());
    }
}

// The order and widths here must match read. A missing definition is written as UINT32_MAX and a
// missing requester as -1.
void CallRequest::write(std::ostream& out) const {
    writeVector3(out, mPosition);
    writeUInt32(out, mCallSpec ? uint32_t(mCallSpec->getIndex()) : UINT32_MAX);
    Person* person = mRequester.get();
    writeInt32(out, person ? person->getId() : -1);
    writeFloat(out, mElapsed);
}

// Needs the game set beforehand: without it both the definition and the requester end up null.
void CallRequest::read(std::istream& in) {
    readVector3(in, mPosition, false);
    uint32_t index = UINT32_MAX;
    readUInt32(in, index, false);
    // The range check comes before the cast, so UINT32_MAX gives no definition instead of being
    // looked up as a negative index.
    mCallSpec = mGame && index <= uint32_t(INT32_MAX) ? mGame->getContent().getCallSpec(int32_t(index)) : nullptr;
    int32_t personId = -1;
    readInt32(in, personId, false);
    setRequester(personId >= 0 && mGame ? mGame->getRegistry().findPerson(personId) : nullptr);
    // The clock only moves forward: at 4.0 a received 3.8 is ignored, which keeps phases from
    // firing twice. A jump ahead skips the phases in between, as the next update starts from the
    // new time.
    float elapsed = 0.0f;
    readFloat(in, elapsed, false);
    // A NaN leaves the clock as it is.
    if (elapsed > mElapsed)
        mElapsed = elapsed;
}
