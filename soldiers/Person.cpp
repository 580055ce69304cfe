#include "soldiers/Person.h"

namespace {
int32_t nextPersonId = 0;
}

Person::Person() : mId(nextPersonId++) {}

void Person::resetIdCounter() {
    nextPersonId = 0;
}
