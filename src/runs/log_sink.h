// Where the runs and commands write their log lines: the log document in the window, standard
// output in the command line.
#pragma once

#include <string>

namespace tavrel {

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void AddLogLine(std::string line) = 0;
};

}  // namespace tavrel
