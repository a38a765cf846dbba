// How control leaves a program before its code returns: DOS function 4Ch, the program's own exit,
// and a stop that whoever runs the machine asks for at one of its clock's events. Both are thrown
// on the machine's thread, through the program's own code, to Runtime::Execute, the one place
// that catches them. They derive from no standard exception, so that no catch of an error takes
// one for a failure.
#pragma once

namespace pc {

struct ProgramExit {
  int code;
};

struct ProgramStop {};

}  // namespace pc
