#include "config/CharacterSpec.h"

CharacterSpec* getDefaultCharacterSpec() {
    static CharacterSpec defaultSpec;
    return &defaultSpec;
}
