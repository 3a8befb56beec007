#pragma once

// How a module turns a request down; drivers/protocol/RefusalOnWire says how each wire tells it.
enum class ModuleRefusal { None, UnknownCommand, InvalidParameter, NoSuchMemory, Failure, Busy };
