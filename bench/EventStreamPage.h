#pragma once
// A browser page's event stream on the served window, for benchmarks that measure a screen change
// all the way to the page: the model changes, is laid out, drawn to JSON, and what changed is
// delivered on the stream. The main run loop runs on the benchmark's thread.
#include <boost/asio.hpp>
#include <memory>
#include <stdexcept>
#include <string>

#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Window.h"
#include "Platform/web/ScreenServer.h"

class EventStreamPage {
public:
    // Serves an empty window on `kind` and reads the page's first drawing.
    explicit EventStreamPage(ui::DeviceKind kind = ui::DeviceKind::Tablet) {
        fnd::RunLoop::main().adoptCurrentThread();
        ui::Application::shared().reset();
        ui::Device::setKind(kind);
        ui::Application::shared().window().setRootViewController(std::make_shared<ui::ViewController>());
        if (!server_.start()) throw std::runtime_error("the screen server did not start");
        socket_.connect({boost::asio::ip::make_address("127.0.0.1"), server_.port()});
        const std::string req = "GET /" + server_.token() +
                                "/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_.port()) + "\r\n\r\n";
        boost::asio::write(socket_, boost::asio::buffer(req));
        readEvent();  // the headers and the first drawing
    }
    ~EventStreamPage() {
        socket_.close();
        server_.stop();
        ui::Application::shared().reset();
    }
    EventStreamPage(const EventStreamPage&) = delete;
    EventStreamPage& operator=(const EventStreamPage&) = delete;

    void show(std::shared_ptr<ui::ViewController> root) {
        ui::Application::shared().window().setRootViewController(std::move(root));
    }
    // Publishes what changed and waits for it on the stream; answers its bytes.
    std::size_t update() {
        fnd::RunLoop::main().runUntilIdle();
        return readEvent();
    }

private:
    std::size_t readEvent() {
        const auto n = boost::asio::read_until(socket_, buf_, "\n\n");
        buf_.consume(n);
        return n;
    }
    web::ScreenServer server_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_{io_};
    boost::asio::streambuf buf_;
};
