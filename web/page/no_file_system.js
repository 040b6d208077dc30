// Stands in for Node's fs in the browser bundle: @sabaki/sgf requires it for parseFile alone,
// which the page never calls.
export default {};
