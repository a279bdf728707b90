"""The demo package."""

__version__ = "1.4.2"


def greet(name):
    return f"Hello, {name}, from demo {__version__}"
