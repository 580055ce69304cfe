/*
 * Brings the server up in one pass, from the command line to the main loop. Arguments and language
 * come first, then platform, metagame link, networking and timer, then the first game with its
 * map, packages and workshop items. The start ends in one of two ways: a load= word sends a saved
 * game through the usual mode change, otherwise the intro becomes active with the first game
 * waiting behind it. Later steps rely on earlier ones, so the order should be kept.
 */
#include "app/Application.h"

#include "app/AppData.h"
#include "app/Call.h"
#include "app/GameVersion.h"
#include "app/Networking.h"
#include "app/Packages.h"
#include "app/Settings.h"
#include "app/StartupWords.h"
#include "app/VersionCheck.h"
#include "app/headless/PlatformService.h"
#include "app/headless/PresentationFactories.h"
#include "core/Arguments.h"
#include "core/Log.h"
#include "core/TextConverter.h"
#include "core/XmlUtil.h"
#include "game/Game.h"
#include "game/SaveGameHeader.h"
#include "metagame/MetaGameInterface.h"
#include "progression/OnlineServices.h"

#include <OgreString.h>
#include <OgreStringVector.h>
#include <OgreTimer.h>

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace {

// Takes a copy, so the argument itself stays as typed: maps\foo gives maps/foo.
std::string forwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Whether anything stands at the path: a link that leads nowhere or a file
// nobody may read counts.
bool somethingAt(const std::string& path) {
    struct stat status;
    // errno is read only after lstat has failed. ENOENT alone means nothing is there; a refused
    // access, for instance, counts as something.
    return ::lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

bool endsWithSave(const std::string& name) {
    // Lowered first so that Game.SAVE matches too; the false below tells Ogre not to lower it
    // again.
    std::string lower = name;
    Ogre::StringUtil::toLowerCase(lower);
    return Ogre::StringUtil::endsWith(lower, ".save", false);
}

}  // namespace

void Application::initAndRun(const std::vector<std::string>& arguments) {
    mArguments = arguments;
    // Done before anything else, so that verbose logging covers the rest of the start.
    if (hasArgument("verbose"))
        setVerbose(true);

    {
        TiXmlDocument config;
        // If the file does not load, the language stays at its default, en.
        if (loadDocument(config, mAppData->path(AppData::CONFIG_FILE)))
            readChildText(config.FirstChildElement("options"), "language", mLanguage);
    }

    initPlatform();

    {
        TiXmlDocument languageFile;
        std::string path = findResourcePath(LANGUAGE_FILE, "General");
        const TiXmlElement* language =
            !path.empty() && loadDocument(languageFile, path) ? languageFile.FirstChildElement("language") : nullptr;
        // Without the file the defaults stay, Latin1 and legacy. With it, any encoding other than
        // exactly "legacy" turns the flag off.
        if (language) {
            mLanguageEncoding.legacy = getAttribute(language, "encoding") == "legacy";
            queryStringAttribute(language, "font_key", mLanguageEncoding.fontKey);
        }
    }

    log("initializing Steam API");
    // A failure is only logged; the start goes on without the platform service.
    if (PlatformService::initialise()) {
        if (hasArgument("reset_achievements"))
            PlatformService::resetAchievements();
    } else {
        log("-- failed");
    }

    const bool pipes = hasArgument("pipes");
    MetaGameInterface* metaGame = MetaGameInterface::create(pipes ? "pipes" : "angelscript");
    // The application owns the link from here; the raw pointer stays usable because only the
    // ownership moves.
    setMetaGameInterface(std::unique_ptr<MetaGameInterface>(metaGame));
    metaGame->setApplication(this);
    std::string readPath;
    std::string writePath;
    if (pipes)
        readMetaGamePipePaths(mArguments, readPath, writePath);
    // Called with or without the pipes word, then with both paths empty. The write path comes
    // first here, while readMetaGamePipePaths takes the read path first.
    metaGame->createPipes(writePath, readPath);

    log("KORVATH, version " + getGameVersion());

    initNetworking();

    applyMtuLimitWord(mArguments);

    mTimer = std::make_unique<Ogre::Timer>();
    mTimer->reset();

    // Must be installed before the load= branch below, whose applyModeChange throws without a
    // factory.
    mGameFactory = [](Application* application) { return std::make_unique<Game>(application); };
    auto firstGame = std::make_unique<Game>(this);
    // Kept beside mGame because the calls below need the type Game, not GameMode. It dangles once
    // applyModeChange has replaced the first game.
    Game* game = firstGame.get();
    mGame = std::move(firstGame);

    std::string mapLocation;
    {
        TiXmlDocument settings;
        const TiXmlElement* root =
            loadDocument(settings, mAppData->settingsPath()) ? settings.FirstChildElement("settings") : nullptr;
        // The map from the settings file comes first; a map= word may override it below.
        readChildText(root, "map_resource_location", mapLocation);
        std::string mapValue;
        if (findArgumentValue(mArguments, "map=", mapValue)) {
            mapValue = forwardSlashes(mapValue);
            // The settings file keeps the map once it has loaded. Where there
            // is no file yet, the game writes one after the map has loaded, so
            // the word holds as well; a file without its settings could not
            // keep the word, so the default map starts: say why.
            if (root || !somethingAt(mAppData->settingsPath()))
                mapLocation = mapValue;
            else
                log("WARNING, no settings file to keep the map in, map=" + mapValue + " dropped");
        }
    }

    appendConnectWords(mArguments);
    checkServerAddressWords(mArguments);
    mGameKind = GAME_KIND_QUICK_MATCH;
    mGame->setMapResourceLocation(mapLocation);

    std::vector<uint64_t> workshopItems;
    // For a map at maps/foo the path looked up is maps/foo/objects.svg.
    resolvePackagePath(mGame->getMapResourceLocation() + "/objects.svg", workshopItems);
    mGame->setWorkshopItems(workshopItems);

    std::vector<std::string> overlays;
    {
        Settings settings;
        settings.readOverlays(this);
        overlays = settings.getOverlays(mapLocation);
    }
    std::string package;
    // The word replaces the whole list: with A and B in the settings, package=C leaves only C.
    if (findArgumentValue(mArguments, "package=", package))
        overlays.assign(1, forwardSlashes(package));
    for (const std::string& overlay : overlays)
        log("enabling overlays at launch: " + overlay);
    mGame->setPackages(overlays);

    MetaGameInterface::of(this)->setGame(game);

    // Both branches below put the intro to work, so it has to exist by now.
    mIntro.reset(createHeadlessIntro(this));

    std::string saveName;
    if (findArgumentValue(mArguments, "load=", saveName)) {
        // The ending is optional on the command line: load=first reads first.save.
        if (!endsWithSave(saveName))
            saveName += ".save";
        SaveGameHeader header;
        // Read through the first game, which has to happen before applyModeChange destroys it.
        game->readSaveGameHeader(saveName, header);
        // Ownership goes to requestModeChange and from there to the new game.
        Call* completion = new Call1<std::string>(&GameMode::loadGame, saveName);
        std::vector<uint64_t> items;
        resolvePackagePaths(std::vector<std::string>(1, header.mapPath), items);
        // Adds to the same list, so it covers the map and its overlays together.
        resolvePackagePaths(header.overlays, items);
        requestModeChange(header.mapPath, header.overlays, items, header.mapConfig, GAME_KIND_CAMPAIGN, completion);
        // Applied directly, because no frame loop is running yet that could reach a tick.
        applyModeChange();
    } else {
        // The same order as in applyModeChange, but with the first game kept: the intro becomes
        // active, then the game gets its preInit and the intro is told of it.
        prepareModeChange(mIntro.get(), nullptr);
        setActiveMode(mIntro.get());
        mGame->preInit();
        mIntro->onGameCreated();
    }

    mVersionCheck = std::make_unique<VersionCheck>(
        readOnlineServiceAddresses(mAppData->path(AppData::CONFIG_FILE)).latestVersionUrl);

    log("application start done");
    log("run simulation");
    // Runs the main loop, so whatever the server needs has to be set up above.
    startUpdater();
}
