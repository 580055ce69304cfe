#include "metagame/MetaGameInterfaceAngelScript.h"

// The script transport has no pipes.
void MetaGameInterfaceAngelScript::createPipes(const std::string&, const std::string&) {}

void MetaGameInterfaceAngelScript::reopen() {}

void MetaGameInterfaceAngelScript::close() {}
