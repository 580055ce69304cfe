/*
 * Turns the attributes of one command into the arguments of a single createInstance call. On the
 * way an axis and angle become a quaternion, a character id becomes a person and a player number
 * becomes a name. Values get their defaults before they are read, and only an unresolved index
 * prevents the creation.
 */
#include "metagame/MetaGameCommandHandler.h"

#include "core/XmlUtil.h"
#include "definitions/ContentTables.h"
#include "definitions/DefinitionWords.h"
#include "game/facets/GameServices.h"
#include "items/ControllingPlayerName.h"
#include "world/ObjectRegistry.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

// The metagame's create_instance: the instance itself is made by the game.

void MetaGameCommandHandler::handleCreateInstance(const TiXmlElement& command) {
    logCommand("command = create_instance");
    int32_t factionId = 0;
    readIntAttribute(&command, "faction_id", factionId);
    // Without a position the instance goes to the world's corner.
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    readVector3Attribute(&command, "position", position);
    Ogre::Vector3 offset = Ogre::Vector3::ZERO;
    readVector3Attribute(&command, "offset", offset);
    // The first three numbers are the axis, the fourth the angle in radians: 0 1 0 1.5708 is a
    // quarter turn about y. The default has no axis, so it ends as the identity.
    Ogre::Vector4 axisAngle(0.0f, 0.0f, 0.0f, 1.0f);
    readVector4Attribute(&command, "orientation", axisAngle);
    Ogre::Quaternion orientation = Ogre::Quaternion::IDENTITY;
    const Ogre::Vector3 axis(axisAngle.x, axisAngle.y, axisAngle.z);
    // A zero axis has no direction to normalise, so the identity set above stays.
    if (axis.squaredLength() > 0.0f)
        orientation.FromAngleAxis(Ogre::Radian(axisAngle.w), axis.normalisedCopy());

    int32_t characterId = -1;
    readIntAttribute(&command, "character_id", characterId);
    // May be null; the instance is then created without a person.
    Person* person = characterId >= 0 ? game->getRegistry().findPerson(characterId) : nullptr;

    int32_t instanceClass = INSTANCE_PROJECTILE;
    int32_t index = -1;
    // The index is what decides below: while it is -1, no instance is made.
    game->getContent().readInstanceSpec(&command, "instance_class", "instance_key", instanceClass, index);
    bool activated = true;
    queryBoolAttribute(&command, "activated", activated);

    std::string reservedFor;
    int32_t lockPlayerId = -1;
    readIntAttribute(&command, "lock_player_id", lockPlayerId);
    const std::vector<Character*>& users = game->getUserCharacters();
    // The number is a position in the list of user characters. One out of range, or an empty slot,
    // leaves the name empty.
    if (lockPlayerId >= 0 && size_t(lockPlayerId) < users.size() && users[size_t(lockPlayerId)])
        reservedFor = getControllingPlayerName(users[size_t(lockPlayerId)]);

    if (index >= 0)
        game->createInstance(instanceClass, index, position, offset, orientation, factionId, person, activated,
                             reservedFor);
}
