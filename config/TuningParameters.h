#pragma once

#include <cstdint>
#include <string>

class TiXmlElement;

// A tuning parameter given as a low and a high value.
struct ParameterRange {
    float low;
    float high;
};

// One `parameter` element as the tuning files write it: the class name upper
// cased, value read as a float and again as an integer, low and high as
// floats. Missing or non-numeric numbers read 0; "nan", "inf" and hex are
// not numbers.
struct ParameterReading {
    explicit ParameterReading(const TiXmlElement* element);

    std::string name;
    float value;
    int32_t intValue;
    float low;
    float high;
};

// A named member of a tuning record, of one of the four parameter kinds.
template <class Record>
struct TuningParameter {
    TuningParameter(const char* name_, float Record::*member) : name(name_), asFloat(member) {}
    TuningParameter(const char* name_, int32_t Record::*member) : name(name_), asInt(member) {}
    TuningParameter(const char* name_, bool Record::*member) : name(name_), asBool(member) {}
    TuningParameter(const char* name_, ParameterRange Record::*member) : name(name_), asRange(member) {}

    const char* name;
    float Record::*asFloat = nullptr;
    int32_t Record::*asInt = nullptr;
    bool Record::*asBool = nullptr;
    ParameterRange Record::*asRange = nullptr;
};

// The verbose line of a parameter that was found ("parameter NAME found, =V"
// or the range form) and the warning of one that was not.
void logParameterFound(const ParameterReading& reading, bool range);
void logParameterSkipped(const ParameterReading& reading);

// Stores the reading in the record's member of that name: floats take the
// float reading, integers the integer one, flags whether the integer reading
// is not 0, ranges low and high. Logs as above.
template <class Record, size_t Count>
void applyTuningParameter(Record& record, const TuningParameter<Record> (&table)[Count],
                          const ParameterReading& reading) {
    for (const TuningParameter<Record>& parameter : table) {
        if (reading.name != parameter.name)
            continue;
        if (parameter.asFloat)
            record.*parameter.asFloat = reading.value;
        else if (parameter.asInt)
            record.*parameter.asInt = reading.intValue;
        else if (parameter.asBool)
            record.*parameter.asBool = reading.intValue != 0;
        else
            record.*parameter.asRange = ParameterRange{reading.low, reading.high};
        logParameterFound(reading, parameter.asRange != nullptr);
        return;
    }
    logParameterSkipped(reading);
}
