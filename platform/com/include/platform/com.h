// The COM layer: interfaces, dispatch, variants, objects, events, registration and activation.
#pragma once

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/events.h"
#include "platform/com/local_server.h"
#include "platform/com/module.h"
#include "platform/com/object.h"
#include "platform/com/registrar.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
