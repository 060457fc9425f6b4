#include "simulation/UhidSensor.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void Send(int fd, const uhid_event& event) {
    if (write(fd, &event, sizeof event) != static_cast<ssize_t>(sizeof event))
        throw UhidError("cannot write to " + std::string(UhidSensor::Path), errno);
}

}  // namespace

UhidError::UhidError(const std::string& what, int error)
    : std::runtime_error(what + ": " + std::strerror(error)), Errno(error) {}

// clang-format off
std::vector<uint8_t> ThermometerDescriptor(uint16_t feature) {
    const uint16_t count = feature - 1;
    return {
        0x06, 0x00, 0xFF,  // usage page: vendor-defined
        0x09, 0x01,        // usage 1
        0xA1, 0x01,        // collection: application
        0x09, 0x01,        //   usage 1
        0x15, 0x00,        //   logical minimum 0
        0x26, 0xFF, 0x00,  //   logical maximum 255
        0x75, 0x08,        //   report size: 8 bits
        0x96, static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8),  // report count
        0xB1, 0x02,        //   feature: data, variable, absolute
        0xC0,              // end collection
    };
}
// clang-format on

void UhidSensor::Check(const Identity& identity) {
    if (identity.Product.size() > MaxProductBytes)
        throw std::invalid_argument("the product text is longer than the " + std::to_string(MaxProductBytes) +
                                    " bytes a uhid device name holds");
    if (identity.Feature < MinFeature || identity.Feature > MaxFeature)
        throw std::invalid_argument("feature=" + std::to_string(identity.Feature) + " is outside " +
                                    std::to_string(MinFeature) + ".." + std::to_string(MaxFeature));
    if (identity.Descriptor.size() > HID_MAX_DESCRIPTOR_SIZE)
        throw std::invalid_argument("the report descriptor is longer than uhid takes");
}

UhidSensor::UhidSensor(const Identity& identity) : report_(identity.Feature, 0) {
    Check(identity);
    fd_ = open(Path, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        throw UhidError("cannot open " + std::string(Path), errno);

    uhid_event event{};
    event.type = UHID_CREATE2;
    uhid_create2_req& create = event.u.create2;
    std::memcpy(create.name, identity.Product.data(), identity.Product.size());
    const std::vector<uint8_t> descriptor =
        identity.Descriptor.empty() ? ThermometerDescriptor(identity.Feature) : identity.Descriptor;
    std::memcpy(create.rd_data, descriptor.data(), descriptor.size());
    create.rd_size = static_cast<uint16_t>(descriptor.size());
    create.bus = 0x03;  // BUS_USB
    create.vendor = identity.VendorId;
    create.product = identity.ProductId;
    try {
        Send(fd_, event);
    } catch (...) {
        close(fd_);
        throw;
    }
}

UhidSensor::~UhidSensor() {
    uhid_event event{};
    event.type = UHID_DESTROY;
    // Closing the descriptor destroys the device as well; saying so first makes it leave at once.
    [[maybe_unused]] const ssize_t written = write(fd_, &event, sizeof event);
    close(fd_);
}

void UhidSensor::SetReport(std::vector<uint8_t> bytes) {
    if (bytes.size() > UHID_DATA_MAX)
        bytes.resize(UHID_DATA_MAX);
    report_ = std::move(bytes);
    failing_ = false;
    hangSeconds_ = 0;
    AnswerHeld(true);
}

void UhidSensor::SetFailing(bool failing) {
    failing_ = failing;
    hangSeconds_ = 0;
    AnswerHeld(true);
}

// An answer to a request the kernel has given up on carries an id it no longer waits for, and the
// kernel drops it.
void UhidSensor::AnswerHeld(bool all) {
    for (uint32_t request : held_.Take(all))
        AnswerReport(request);
}

void UhidSensor::AnswerReport(uint32_t request) {
    if (failing_)
        Answer(request, EIO, {});
    else
        Answer(request, 0, report_);
}

void UhidSensor::Serve() {
    uhid_event event{};
    while (read(fd_, &event, sizeof event) > 0) {
        switch (event.type) {
        case UHID_GET_REPORT: {
            const uhid_get_report_req& request = event.u.get_report;
            // The thermometer has one feature report and no report IDs; the kernel hands the
            // reply to the reader as it stands, so it carries the report ID byte, 0, first.
            const bool known = request.rtype == UHID_FEATURE_REPORT && request.rnum == 0;
            if (!known)
                Answer(request.id, EIO, {});
            else if (hangSeconds_ > 0)
                held_.Hold(request.id, hangSeconds_);
            else
                AnswerReport(request.id);
            break;
        }
        case UHID_SET_REPORT: {
            uhid_event reply{};
            reply.type = UHID_SET_REPORT_REPLY;
            reply.u.set_report_reply.id = event.u.set_report.id;
            reply.u.set_report_reply.err = EIO;
            Send(fd_, reply);
            break;
        }
        default:
            break;
        }
    }
    AnswerHeld(false);
}

void UhidSensor::Answer(uint32_t request, uint16_t error, const std::vector<uint8_t>& data) {
    uhid_event reply{};
    reply.type = UHID_GET_REPORT_REPLY;
    uhid_get_report_reply_req& answer = reply.u.get_report_reply;
    answer.id = request;
    answer.err = error;
    answer.size = static_cast<uint16_t>(data.size());
    std::copy(data.begin(), data.end(), answer.data);
    Send(fd_, reply);
}
