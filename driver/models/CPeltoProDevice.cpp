/*
 * Turns the bytes of the line into a table of attached modules and into key events. ParseBlockByte
 * feeds the parser, whose finished blocks come back through OnBlock: module information adds or
 * removes a table entry and is acknowledged, module data goes to the matching entry. Key events
 * raised by a module return through OnKeyEvent and its siblings, which pass them to virtual
 * handlers for the derived class. Everything sent leaves through SendBlock and the virtual
 * WriteBlock. The slots own their modules, so an entry taken out of the table has to be deleted by
 * whoever removes it.
 */
#include "CPeltoProDevice.h"

#include "DriverLog.h"

namespace {
constexpr int kInfoMinimum = 9;  // type, serial number, four bytes, event
constexpr int kDataMinimum = 4;  // type and serial number
constexpr unsigned char kEventRemoved = 0;
constexpr unsigned char kEventArrived = 1;
constexpr unsigned char kAcknowledge = 0x01;

// Reads two bytes with the low one first, whatever the alignment: 0x34 0x12 gives 0x1234.
uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}

// Before C++17 a static constexpr array whose address is taken, as QueryStatus does, also needs
// this definition outside the class.
constexpr unsigned char CPeltoProDevice::kQueryStatus[];

CPeltoProDevice::CPeltoProDevice() : parser(*this) {}

CPeltoProDevice::~CPeltoProDevice() { RemoveAllModules(); }

void CPeltoProDevice::ParseBlockByte(unsigned char byte) { parser.Feed(byte); }

// The parser is reset before the query goes out, so a half-received block cannot swallow the start
// of the answer.
void CPeltoProDevice::InitProtocol()
{
    RemoveAllModules();  // none are left by now; should one be, it is not leaked
    parser.Reset();
    QueryStatus();
}

// Leaves the table and the parser as they are, so it can be repeated at any time; the answers
// arrive later as module information blocks.
void CPeltoProDevice::QueryStatus() { SendBlock(kQueryStatus, sizeof kQueryStatus, 1); }

// Sends no acknowledgement and does not call OnModulesChanged. Cleared slots make a second call
// harmless, which matters because a derived destructor may already have called it.
int CPeltoProDevice::RemoveAllModules()
{
    // Data kept for modules not yet announced goes too, otherwise a module arriving after a
    // restart would be handed input from before it.
    unannounced.Clear();
    for (CPeltoProModule*& slot : slots) {
        delete slot;
        slot = nullptr;
    }
    return 1;
}

bool CPeltoProDevice::HasModuleWithCells() const
{
    for (const CPeltoProModule* module : slots)
        if (module && module->CellCount() > 0) return true;
    return false;
}

// The type must match in every case. A nonzero instance then decides alone and the serial is
// ignored; with instance 0 the serial decides, and serial 0 accepts the first module of the type
// in slot order. Returns null when nothing matches.
CPeltoProModule* CPeltoProDevice::FindModule(uint16_t type, uint16_t serial, unsigned char instance) const
{
    for (CPeltoProModule* module : slots) {
        if (!module || module->Type() != type) continue;
        if (instance != 0) {
            if (module->Instance() == instance) return module;
        } else if (serial == 0 || module->Serial() == serial) {
            return module;
        }
    }
    return nullptr;
}

void CPeltoProDevice::OnBlock(unsigned char identifier, const unsigned char* payload, int length)
{
    switch (identifier) {
    case ModuleBlockParser::kDeviceError:
        if (LogMode) LogMessage("PP: Device-Error %x reported", static_cast<unsigned>(payload[0]));
        OnDeviceError(payload[0]);
        return;
    case ModuleBlockParser::kModuleInfo:
        OnModuleInfo(payload, length);
        return;
    case ModuleBlockParser::kModuleData:
        OnModuleData(payload, length);
        return;
    default:
        return;
    }
}

void CPeltoProDevice::OnUnknownBlock(unsigned char identifier)
{
    if (LogMode) LogMessage("%s Unknown block ID %d", "PeltoProDevice", static_cast<int>(identifier));
}

void CPeltoProDevice::OnModuleInfo(const unsigned char* p, int n)
{
    // A shorter block has no event byte: what lies beyond it belongs to an earlier block.
    if (n < kInfoMinimum) return;
    const uint16_t type = Word(p);
    const uint16_t serial = Word(p + 2);
    const unsigned char event = p[8];
    if (event == kEventRemoved) {
        CPeltoProModule* module = FindModule(type, serial, 0);
        if (module) {
            // The slot is emptied before Renumber so that the remaining modules of this type close
            // the gap. The object itself lives on until its keys are released and the
            // acknowledgement has read its type and serial.
            for (CPeltoProModule*& slot : slots)
                if (slot == module) slot = nullptr;
        }
        Renumber();
        // Done even when the module was not in the table, since data may have been kept for it
        // without an announcement.
        unannounced.Forget(type, serial);
        if (module) {
            // Keys held on a module pulled out would otherwise join every later chord.
            module->ReleaseKeys();
            Acknowledge(*module);
            delete module;
        }
        OnModulesChanged();
    } else if (event == kEventArrived) {
        if (LogMode) LogMessage("Module Arrival ID %x SN %x", static_cast<unsigned>(type), static_cast<unsigned>(serial));
        CPeltoProModule* module = FindModule(type, serial, 0);
        const ModuleType* row = ModuleType::Find(type);
        CPeltoProModule* added = nullptr;
        // A repeated announcement finds its module and is only acknowledged again. An unknown
        // type, or a new module when all slots are taken, leaves the pointer null and gets no
        // acknowledgement.
        if (!module && row) {
            for (CPeltoProModule*& slot : slots) {
                if (!slot) {
                    slot = module = added = new CPeltoProModule(*this, *row, p, n);
                    break;
                }
            }
        }
        Renumber();
        if (module) Acknowledge(*module);
        OnModulesChanged();
        // Last, so that the module is in the table, numbered and acknowledged before its kept data
        // is worked through.
        if (added) unannounced.HandOver(*added);
    }
}

void CPeltoProDevice::OnModuleData(const unsigned char* p, int n)
{
    if (n < kDataMinimum) return;
    const uint16_t type = Word(p);
    const uint16_t serial = Word(p + 2);
    CPeltoProModule* module = FindModule(type, serial, 0);
    if (!module) {
        // A module whose announcement was lost or is still to come; one of a type the driver
        // does not know never becomes a module.
        if (const ModuleType* row = ModuleType::Find(type)) {
            unannounced.Keep(*row, serial, p + kDataMinimum, n - kDataMinimum);
            OnUnannouncedModuleData();
        }
        return;
    }
    // The hook sees the whole payload, the module only what follows type and serial: a payload of
    // 6 bytes hands it 2, one of 4 bytes hands it none.
    OnDataBlock(p, n);
    module->HandleData(p + kDataMinimum, n - kDataMinimum);
}

void CPeltoProDevice::Acknowledge(const CPeltoProModule& module)
{
    if (LogMode)
        LogMessage("Module ID %x Serial %x sending ACK", static_cast<unsigned>(module.Type()),
                   static_cast<unsigned>(module.Serial()));
    // Type and serial go out low byte first, the reverse of Word: serial 0x1234 is sent as 0x34
    // 0x12.
    const unsigned char block[] = {0x1B,
                                   ModuleBlockParser::kModuleInfo,
                                   0x05,
                                   static_cast<unsigned char>(module.Type() & 0xFF),
                                   static_cast<unsigned char>(module.Type() >> 8),
                                   static_cast<unsigned char>(module.Serial() & 0xFF),
                                   static_cast<unsigned char>(module.Serial() >> 8),
                                   kAcknowledge};
    SendBlock(block, sizeof block, 1);
}

void CPeltoProDevice::Renumber()
{
    // Instance 0 marks a module as not yet numbered, so all are cleared first. Each unnumbered
    // module then starts at 1 and numbers the later ones of its type: slots with types A, B, A get
    // 1, 1, 2.
    for (CPeltoProModule* module : slots)
        if (module) module->SetInstance(0);
    for (int i = 0; i < kSlotCount; ++i) {
        if (!slots[i] || slots[i]->Instance() != 0) continue;
        unsigned char next = 1;
        slots[i]->SetInstance(next);
        for (int j = i + 1; j < kSlotCount; ++j)
            if (slots[j] && slots[j]->Type() == slots[i]->Type()) slots[j]->SetInstance(++next);
    }
}

void CPeltoProDevice::DistributeCells(const unsigned char* cells, int length, uint16_t type, uint16_t serial,
                                      unsigned char instance)
{
    // A named module receives the cells with their full length; if it is absent, they are dropped.
    if (type != 0 || serial != 0) {
        if (CPeltoProModule* module = FindModule(type, serial, instance)) module->SetCells(cells, length);
        return;
    }
    CPeltoProModule* braille64 = FindModule(ModuleTypeIds::kBraille64, 0, 0);
    CPeltoProModule* braille80 = FindModule(ModuleTypeIds::kBraille80, 0, 0);
    CPeltoProModule* status = FindModule(ModuleTypeIds::kStatus4, 0, 0);
    CPeltoProModule* cells12 = FindModule(ModuleTypeIds::kCells12, 0, 0);
    // Each module takes its part of the line only as far as the caller's cells reach.
    auto part = [&](CPeltoProModule* module, int first, int count) {
        if (!module) return;
        int available = length - first;
        if (available <= 0) return;
        module->SetCells(cells + first, available < count ? available : count);
    };
    if (braille64) {
        part(braille64, 0, 64);
        part(status, 64, 4);
        part(cells12, 68, 12);
    }
    if (braille80) {
        part(braille80, 0, 80);
        part(status, 80, 4);
        part(cells12, 84, 12);
    }
}

void CPeltoProDevice::SendBlock(const unsigned char* bytes, int length, int keepLeadingEscape)
{
    if (length <= 0 || length >= kMaxBlock) return;
    // Doubling can at most double a block: the longest one accepted, 127 bytes, needs 254 of these
    // 256.
    unsigned char out[2 * kMaxBlock];
    int n = 0;
    int i = 0;
    // The first escape opens the block and must stay single; any later byte of that value is
    // doubled so that it reads as data.
    if (keepLeadingEscape && bytes[0] == ModuleBlockParser::kEscape) out[n++] = bytes[i++];
    for (; i < length; ++i) {
        out[n++] = bytes[i];
        if (bytes[i] == ModuleBlockParser::kEscape) out[n++] = bytes[i];
    }
    // The result is not passed on, so a derived class that cares about failed writes has to note
    // them in WriteBlock, as CPeltoModularDevice does.
    WriteBlock(out, n);
}

// Events without a case are dropped here; the value groups come through OnValueEvent instead.
void CPeltoProDevice::OnKeyEvent(ModuleEvent event, uint16_t type, uint16_t serial, int index, int released)
{
    switch (event) {
    case ModuleEvent::KeysA: OnKeysA(type, serial, index, released); return;
    case ModuleEvent::KeysB: OnKeysB(type, serial, index, released); return;
    case ModuleEvent::StatusModuleKey: OnStatusModuleKey(type, serial, index, released); return;
    case ModuleEvent::Keys4191Low: OnKeys4191Low(type, serial, index, released); return;
    case ModuleEvent::Keys4191Word: OnKeys4191Word(type, serial, index, released); return;
    case ModuleEvent::Keys4192Low: OnKeys4192Low(type, serial, index, released); return;
    case ModuleEvent::Keys4193A: OnKeys4193A(type, serial, index, released); return;
    case ModuleEvent::Keys4193B: OnKeys4193B(type, serial, index, released); return;
    case ModuleEvent::Keys4193C: OnKeys4193C(type, serial, index, released); return;
    default: return;
    }
}

// Only these two groups have a handler for bit 7; for other events the call does nothing.
void CPeltoProDevice::OnKeyHighEvent(ModuleEvent event, uint16_t type, uint16_t serial, int index, int bit7)
{
    if (event == ModuleEvent::Keys4191Low) OnKey4191High(type, serial, index, bit7);
    if (event == ModuleEvent::Keys4192Low) OnKey4192High(type, serial, index, bit7);
}

void CPeltoProDevice::OnValueEvent(ModuleEvent event, uint16_t type, uint16_t serial, int index, int value)
{
    if (event == ModuleEvent::Values4192) OnValues4192(type, serial, index, value);
    if (event == ModuleEvent::Values4193) OnValues4193(type, serial, index, value);
}
