#pragma once
// The finder's command line:
//   displayfinder                         lists the serial ports
//   displayfinder COM3 [COM5:19200,n,8,1] listens on these ports
//   displayfinder --all                   listens on every free port
//   --query        also asks each port for a modular display's modules
//   --seconds N    listens N seconds (default 30)
//   --collect DIR  puts the logs and files of the screen reader's folder DIR into one zip
//   --to DIR       writes that zip into DIR instead of the Desktop
//   --help, /?     the usage

#include <string>
#include <vector>

struct FinderOptions {
    std::vector<std::string> ports; // port texts as given: a name, optionally ":settings"
    bool all = false;
    bool query = false;
    int seconds = 30;
    bool collect = false;
    std::string collectFolder;
    std::string zipFolder;
    bool help = false;
};

class FinderCommandLine {
public:
    // False with error() telling why when the arguments cannot be used.
    bool Parse(const std::vector<std::string>& args);
    const FinderOptions& Options() const { return options; }
    const std::string& Error() const { return error; }

    static std::vector<std::string> Usage();
    // The port name of a port text ("COM3" of "com3:9600,n,8,1"), in capitals.
    static std::string PortName(const std::string& portText);
    // Whether the text names a port: COM and 1 to 255 ("\\.\COM12" too).
    static bool IsPortName(const std::string& name);

private:
    FinderOptions options;
    std::string error;
};
