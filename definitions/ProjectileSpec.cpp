#include "definitions/ProjectileSpec.h"

#include "definitions/Result.h"
#include "definitions/Trigger.h"

ProjectileSpec::ProjectileSpec() = default;
ProjectileSpec::~ProjectileSpec() = default;
