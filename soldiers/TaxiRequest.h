#pragma once

// A soldier waiting to be picked up by a vehicle or waited for; the squad
// orders give it its behaviour. The character that is asked owns it.
class TaxiRequest {
public:
    TaxiRequest() = default;
    virtual ~TaxiRequest() = default;
    TaxiRequest(const TaxiRequest&) = delete;
    TaxiRequest& operator=(const TaxiRequest&) = delete;
};
